#pragma once
// One render's shared state: the effect fields, the uniforms the pixel chain runs with,
// and the frame's grain, dither, LUT and makeup settings. The reference row loop and the
// vectorised one both work from this single preparation, and share its scalar steps.

#include <array>
#include <cstdint>
#include <span>

#include "engine/chain/uniforms.h"
#include "engine/image/image8.h"
#include "engine/render/fields.h"
#include "engine/render/renderer.h"
#include "engine/render/srgb_bytes.h"

namespace plab::lut {
struct CubeLut;
}

namespace plab::pipeline {

// Everything the row workers share; they only read it, apart from their own output rows.
struct FrameJob {
    const Image8& source;
    Image8& output;
    const plsh::PipelineUniforms& frameUniforms;  // as the caller gave them
    plsh::PipelineUniforms renderUniforms;        // grain taken out when it is applied late
    const FrameFields& fields;                    // built on the render's pool before the rows are split
    const lut::CubeLut* lut;                      // null unless the LUT is active
    std::span<const std::uint8_t> mask;           // empty when absent or of the wrong length
    const plsh::MakeupShape* makeup;
    plsh::float4 makeupBox;
    std::uint32_t frame;

    bool grainOn;                   // the frame has grain
    bool grainLate;                 // grain goes after the LUT and the makeup
    float grainCell;                // lattice spacing in pixels (grainNoise treats < 1 as 1)
    std::uint32_t grainSeed;
    std::uint32_t ditherStreams[3];  // one hash stream per channel, so their dither is independent
};

FrameJob makeFrameJob(const Image8& image, Image8& output, const plsh::PipelineUniforms& uniforms, std::uint32_t frame,
                      const lut::CubeLut* lut, std::span<const std::uint8_t> mask, const plsh::MakeupShape* makeup,
                      const FrameFields& fields);

// The rows of a frame on the scalar reference chain.
void renderRowsReference(const FrameJob& job, RowRange rows);

}  // namespace plab::pipeline
