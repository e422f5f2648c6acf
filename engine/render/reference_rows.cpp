// The renderer's per-pixel loop on the scalar reference chain, one pixel at a time. It
// runs wherever the vectorised loop cannot (no AVX2) and is the yardstick the vectorised
// loop is tested against.

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/chain/grain.h"
#include "engine/chain/pixel_stages.h"
#include "engine/core/color_math.h"
#include "engine/lut/lut_step.h"
#include "engine/makeup/makeup_pass.h"
#include "engine/render/fields.h"
#include "engine/render/render_job.h"

namespace plab::pipeline {

using plsh::float2;
using plsh::float3;
using plsh::PipelineUniforms;

namespace {

float3 decodePixel(const std::uint8_t* rgb, const std::array<float, 256>& decoded) {
    return {decoded[rgb[0]], decoded[rgb[1]], decoded[rgb[2]]};
}

// Triangular dither in (-1, 1) code values from one hash: the sum-of-two-uniforms shape
// obtained from a single uniform by inverting its distribution.
float ditherOffset(std::uint32_t hash) {
    // The hash becomes s in -1..1, and its distance from zero is bent so that small offsets are
    // commoner than large ones. A uniform value of 0.875 gives s = 0.75 and an offset of 1 -
    // sqrt(0.25) = 0.5; 0.125 gives -0.5.
    const float s = 2.0f * plsh::hashUniform(hash) - 1.0f;
    const float d = 1.0f - std::sqrt(1.0f - std::abs(s));
    return s < 0.0f ? -d : d;
}

std::uint8_t ditheredByte(float linear, std::uint32_t hash) {
    // Negative light encodes below zero and ends up black.
    const float v = plsh::clamp01(plsh::srgbEncode(linear));
    // Adding 0.5 before the floor rounds to the nearest code once the dither has shifted it. The
    // sum can leave the byte range: black with an offset of -0.8 floors to -1, white with 0.7 to
    // 256. The clamp therefore has to come before the cast.
    const float code = std::floor(v * 255.0f + ditherOffset(hash) + 0.5f);
    return static_cast<std::uint8_t>(std::clamp(code, 0.0f, 255.0f));
}

// Grain that has to come after the LUT or the makeup touches lightness only, with no
// gamut step after it.
float3 addGrainLate(float3 graded, float noise, float amount) {
    float3 lab = plsh::oklabFromLinear(graded);
    lab.x = plsh::applyGrain(lab.x, noise, amount);
    return plsh::linearFromOklab(lab);
}

}  // namespace

// Renders rows begin..end-1 of the job into the same rows of its output. Each pixel goes through
// the grading chain, then makeup, LUT, late grain and dither, in that order. Neighbouring rows are
// read from the luma plane, so that plane must be complete for the whole frame, not just for these
// rows.
void renderRowsReference(const FrameJob& job, RowRange rows) {
    const Image8& source = job.source;
    const std::int32_t width = source.width();
    const std::int32_t height = source.height();
    const float2 size{static_cast<float>(width), static_cast<float>(height)};
    const PipelineUniforms& u = job.renderUniforms;
    const FrameFields& fields = job.fields;
    const auto& decoded = decodedBytes();

    const bool identity = u.identity == 1;
    const bool hasGlow = !fields.glow.bloom.empty();
    const bool hasRecovery = !fields.recovery.empty();
    const bool hasDetailBlur = !fields.detailBlur.empty();
    const bool hasLuma = !fields.luma.empty();
    // All fields share one grid size, so one bilinear lookup per pixel serves them all.
    const bool hasGrid = hasGlow || hasRecovery || hasDetailBlur;
    const std::int32_t gridWidth = glowSize(width);
    const std::int32_t gridHeight = glowSize(height);
    // Taken from the frame's own uniforms, because makeFrameJob zeroes the amount in
    // renderUniforms when grain is late.
    const float grainAmount = job.frameUniforms.grainAmount;

    for (std::int32_t y = rows.begin; y < rows.end; ++y) {
        std::uint32_t rowDither[3];
        // Hashing the row into each channel's stream, and the column into that below, makes the
        // dither depend only on frame, channel and position, not on how the rows are divided up.
        for (std::size_t k = 0; k < 3; ++k) rowDither[k] = plsh::pcgHash(job.ditherStreams[k] + static_cast<std::uint32_t>(y));
        const std::size_t rowStart = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        // At the top and bottom the missing neighbour row is the edge row itself, so row 0 is its
        // own row above.
        const std::size_t rowAbove = static_cast<std::size_t>(std::max(y - 1, 0)) * static_cast<std::size_t>(width);
        const std::size_t rowBelow =
            static_cast<std::size_t>(std::min(y + 1, height - 1)) * static_cast<std::size_t>(width);

        for (std::int32_t x = 0; x < width; ++x) {
            const std::size_t index = rowStart + static_cast<std::size_t>(x);
            const std::uint8_t* in = source.data() + 3 * index;
            std::uint8_t* out = job.output.data() + 3 * index;
            const float2 p{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};

            const bool inRegion = job.makeup != nullptr && plsh::insideMakeupRegion(job.makeupBox, p);
            // The source bytes are copied rather than decoded and encoded again, since dither
            // could change them.
            if (identity && !inRegion) {
                std::copy(in, in + 3, out);
                continue;
            }

            plsh::PixelEffects effects;
            BilinearTap tap;
            // With a width of 8 the grid has 2 cells; pixel 3 has its centre at 3.5/8, which lands
            // at 0.375 between cells 0 and 1.
            if (hasGrid) tap = BilinearTap::at({p.x / size.x, p.y / size.y}, gridWidth, gridHeight);
            if (hasGlow) {
                // hasGlow looks at bloom alone, and read() does not check for an absent grid, so
                // halation has to be filled whenever bloom is.
                effects.bloom = tap.read(fields.glow.bloom);
                effects.halation = tap.read(fields.glow.halation);
            }
            if (hasRecovery) effects.recovery = tap.read(fields.recovery);
            if (hasLuma) {
                const float* luma = fields.luma.data();
                const std::size_t left = rowStart + static_cast<std::size_t>(std::max(x - 1, 0));
                const std::size_t right = rowStart + static_cast<std::size_t>(std::min(x + 1, width - 1));
                const std::size_t column = static_cast<std::size_t>(x);
                const float mean4 = (luma[left] + luma[right] + luma[rowAbove + column] + luma[rowBelow + column]) / 4.0f;
                const float blurred = hasDetailBlur ? tap.read(fields.detailBlur).x : 0.0f;
                // The fine part is the pixel against its four neighbours, the band the mean of
                // that five-pixel cross against the large-scale blur. A luma of 0.6 among
                // neighbours of 0.5, over a blur of 0.4, gives 0.1 and 0.52 - 0.4 = 0.12.
                effects.detailFine = luma[index] - mean4;
                effects.detailBand = (4.0f * mean4 + luma[index]) / 5.0f - blurred;
            }

            const float grain = job.grainOn ? plsh::grainNoise(p, job.grainCell, job.grainSeed) : 0.0f;
            // Late grain is withheld from the chain here and added after the LUT instead, so it is
            // not applied twice.
            effects.grain = job.grainLate ? 0.0f : grain;
            const float maskValue = job.mask.empty() ? 0.0f : static_cast<float>(job.mask[index]) / 255.0f;

            const float3 input = decodePixel(in, decoded);
            float3 graded = input;
            if (!identity) {
                const float3 balanced = plsh::stagesThreeFour(input, p, size, u);
                graded = plsh::processFromStage4(input, balanced, maskValue, effects, u);
            }

            if (inRegion) graded = plsh::shadeMakeupPixel(graded, input, source, x, y, maskValue, *job.makeup, u);

            // Exact equality is intended: a pixel in the region that makeup left alone keeps its
            // bytes, just like those outside it.
            if (identity && graded.x == input.x && graded.y == input.y && graded.z == input.z) {
                std::copy(in, in + 3, out);
                continue;
            }
            if (job.lut != nullptr) graded = lut::applyLut(graded, *job.lut, job.frameUniforms.lutAmount);
            if (job.grainLate && job.grainOn) graded = addGrainLate(graded, grain, grainAmount);

            const auto ditherColumn = static_cast<std::uint32_t>(x);
            out[0] = ditheredByte(graded.x, plsh::pcgHash(rowDither[0] + ditherColumn));
            out[1] = ditheredByte(graded.y, plsh::pcgHash(rowDither[1] + ditherColumn));
            out[2] = ditheredByte(graded.z, plsh::pcgHash(rowDither[2] + ditherColumn));
        }
    }
}

}  // namespace plab::pipeline
