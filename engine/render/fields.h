#pragma once
// The spatial effect fields of a frame: bloom and halation glow, the bright surroundings
// that highlight recovery borrows colour from, and the large-scale luma that texture
// detail is measured against. Each is a quarter-resolution grid blurred with a radius
// that is a fraction of the frame width, so the look is the same at every resolution.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/chain/uniforms.h"
#include "engine/image/image8.h"
#include "engine/core/shading_types.h"
#include "engine/render/glow_image.h"
#include "engine/render/grid_blur.h"

namespace plab::pipeline {

class WorkerPool;

// Blur sigmas in grid cells.
struct GlowSigmas {
    float bloom = 0;
    float core = 0;      // the tight glow right around bright areas
    float halation = 0;
};

GlowSigmas glowSigmas(const plsh::PipelineUniforms& uniforms, std::int32_t width);
float recoverySigma(const plsh::PipelineUniforms& uniforms, std::int32_t width);
float detailSigma(const plsh::PipelineUniforms& uniforms, std::int32_t width);

// The planes below hold one value per frame pixel, row-major; a plane whose length is not
// width*height throws std::invalid_argument. A frame without pixels gives absent fields.

// Glow of the frame's parts above mid-grey, measured after vignette, exposure and white
// balance. linear is the frame decoded to linear light.
GlowImages computeGlow(std::span<const plsh::float3> linear, std::int32_t width, std::int32_t height,
                       const plsh::PipelineUniforms& uniforms);

// Per cell: mean highlight weight, and that weight times the red/luminance and
// blue/luminance ratios, so the chain can recover the colour of bright surroundings.
GlowImage computeRecoveryField(std::span<const plsh::float3> linear, std::int32_t width, std::int32_t height,
                               const plsh::PipelineUniforms& uniforms);

// Large-scale blur of the luma plane, in all three channels.
GlowImage computeDetailField(std::span<const float> luma, std::int32_t width, std::int32_t height,
                             const plsh::PipelineUniforms& uniforms);

// The grids and tables the fields are built in, one field after the other.
struct FieldScratch {
    GridPlanes cells;                  // glow base, recovery or detail cells before the blur
    BlurScratch blur;
    std::vector<float> weights;        // the blur's kernel
    std::vector<float> columnTerms;    // the vignette's term of every column
    std::vector<std::uint8_t> hot;     // per block: which pixels (or groups of eight) of a row may glow
    std::vector<plsh::float3> sums;    // per block: a row of glow cells being summed
    std::vector<float> glowRows;       // per block: the vectorised glow rows' planar rows
};

// Every neighbourhood one render reads; a member is empty when the grade does not use it.
struct FrameFields {
    GlowImages glow;          // when bloom or halation is on
    GlowImage recovery;       // when highlight recovery is on
    GlowImage detailBlur;     // large-scale luma, when texture detail is on
    std::vector<float> luma;  // one value per pixel, when sharpness or texture detail is on
    FieldScratch scratch;     // kept with the fields, so the next frame's need no allocation
};

// The fields of one frame, read straight from its 8-bit pixels: the same values as the
// functions above given the decoded linear plane and the luma plane, without ever
// holding a full-resolution linear plane. The work is shared out over pool.
FrameFields computeFrameFields(const Image8& image, const plsh::PipelineUniforms& uniforms, WorkerPool& pool);

// The same into fields, reusing their storage: a caller that keeps one FrameFields for
// frame after frame of one size allocates nothing for them.
void computeFrameFields(const Image8& image, const plsh::PipelineUniforms& uniforms, WorkerPool& pool,
                        FrameFields& fields);

// The luma plane on its own: 0.2126 R + 0.7152 G + 0.0722 B of the encoded bytes / 255.
std::vector<float> lumaPlane(const Image8& image, WorkerPool& pool);
void lumaPlane(const Image8& image, WorkerPool& pool, std::vector<float>& luma);

}  // namespace plab::pipeline
