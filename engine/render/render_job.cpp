/*
 * Gathers what a frame's row loop needs into one FrameJob, so that choices common to all pixels
 * are made once, before any row is rendered. Grain placement, LUT use, mask validity and the hash
 * seeds are settled here; renderRowsReference then only reads them.
 */
#include "engine/render/render_job.h"

#include <cstddef>

#include "engine/chain/grain.h"
#include "engine/core/color_math.h"
#include "engine/lut/cube.h"
#include "engine/makeup/makeup_pass.h"

namespace plab::pipeline {

using plsh::float3;
using plsh::PipelineUniforms;

FrameJob makeFrameJob(const Image8& image, Image8& output, const PipelineUniforms& uniforms, std::uint32_t frame,
                      const lut::CubeLut* lut, std::span<const std::uint8_t> mask, const plsh::MakeupShape* makeup,
                      const FrameFields& fields) {
    const bool lutActive = lut != nullptr && uniforms.lutAmount > 0.0f;
    // Grain belongs on top of the final look, so it moves behind the LUT and the makeup.
    const bool grainLate = lutActive || makeup != nullptr;
    // Only the copy loses its grain; the job also carries the untouched uniforms, from which the
    // late step takes the amount.
    PipelineUniforms renderUniforms = uniforms;
    if (grainLate) renderUniforms.grainAmount = 0.0f;

    // A mask without exactly one byte per pixel is replaced by an empty one, which the row loop
    // reads as 0 everywhere.
    FrameJob job{image,
                 output,
                 uniforms,
                 renderUniforms,
                 fields,
                 lutActive ? lut : nullptr,
                 mask.size() == image.pixelCount() ? mask : std::span<const std::uint8_t>{},
                 makeup,
                 makeup != nullptr ? plsh::makeupRegionBox(*makeup) : plsh::float4{},
                 frame,
                 uniforms.grainAmount > 0.0f,
                 grainLate,
                 uniforms.grainSize * static_cast<float>(image.width()),
                 plsh::grainSeed(frame, uniforms.grainPeriod),
                 {}};
    // Steps of four keep the three channel seeds of neighbouring frames apart: frame 1 hashes 4, 5
    // and 6, frame 2 hashes 8, 9 and 10.
    for (std::uint32_t k = 0; k < 3; ++k) job.ditherStreams[k] = plsh::pcgHash(4u * frame + k);
    return job;
}

}  // namespace plab::pipeline
