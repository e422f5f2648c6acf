#pragma once
// The spatial effect fields of a frame: bloom and halation glow, the bright surroundings
// that highlight recovery borrows colour from, and the large-scale luma that texture
// detail is measured against. Each is a quarter-resolution grid blurred with a radius
// that is a fraction of the frame width, so the look is the same at every resolution.

#include <cstdint>
#include <span>

#include "engine/pipeline/glow_image.h"
#include "engine/pipeline/shading_types.h"
#include "engine/pipeline/uniforms.h"

namespace plab::pipeline {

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

}  // namespace plab::pipeline
