/*
 * Grades an 8-bit RGB image on the CPU and returns a new image of the same size. The public entry
 * point checks the buffer, builds the neighbourhood fields the settings call for, and hands blocks
 * of rows to a worker pool. Each worker takes its pixels through decoding, the grading chain,
 * makeup, LUT, late grain and dithered encoding. The fields must be complete before the first
 * worker starts, because the workers share them without locks and write only to their own output
 * rows.
 */
#include "engine/pipeline/renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <stdexcept>

#include "engine/face/makeup_pass.h"
#include "engine/lut/cube.h"
#include "engine/pipeline/color_math.h"
#include "engine/pipeline/fields.h"
#include "engine/pipeline/grain.h"
#include "engine/pipeline/pixel_stages.h"
#include "engine/pipeline/worker_pool.h"

namespace plab::pipeline {

using plsh::float2;
using plsh::float3;
using plsh::float4;
using plsh::PipelineUniforms;

namespace {

// Upper limit on the number of blocks rowBlocks makes, however many threads the pool reports.
constexpr std::int32_t kMaxWorkers = 16;

// Both sides are widened before the multiplication, so a large image cannot overflow 32-bit
// arithmetic.
std::size_t pixelCount(const Image8& image) {
    return static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
}

// Negative sizes are tested first: the short-circuit keeps them from reaching pixelCount, where
// the cast would turn them into huge unsigned values. An image of zero pixels with an empty buffer
// passes.
void checkImage(const Image8& image) {
    if (image.width < 0 || image.height < 0 || image.pixels.size() != pixelCount(image) * 3) {
        throw std::invalid_argument("render: the pixel buffer does not match the image size");
    }
}

// Exact sRGB decoding of every byte value, worked out once: the same floats as
// srgbDecode(byte / 255), without three pow calls per pixel.
const std::array<float, 256>& decodedBytes() {
    // A function-local static is initialised once even when several threads arrive together, so
    // row workers may call this at the same time.
    static const std::array<float, 256> table = [] {
        std::array<float, 256> values{};
        for (std::size_t b = 0; b < values.size(); ++b) {
            values[b] = plsh::srgbDecode(static_cast<float>(b) / 255.0f);
        }
        return values;
    }();
    return table;
}

float3 decodePixel(const std::uint8_t* rgb, const std::array<float, 256>& decoded) {
    return {decoded[rgb[0]], decoded[rgb[1]], decoded[rgb[2]]};
}

float3 clamp01(float3 v) { return {plsh::clamp01(v.x), plsh::clamp01(v.y), plsh::clamp01(v.z)}; }

// The neighbourhoods of one frame. Only the fields the grade uses are built.
struct RenderFields {
    GlowImages glow;
    GlowImage recovery;
    GlowImage detailBlur;     // large-scale luma, for texture detail
    std::vector<float> luma;  // full resolution, for sharpness and texture detail
};

// Luma comes from the encoded bytes, while glow and recovery come from decoded linear light, so
// the two planes are built separately and only on demand. A field that isn't wanted stays empty,
// and renderRows takes that emptiness as its signal to skip it.
RenderFields prepareFields(const Image8& image, const PipelineUniforms& u) {
    const bool glowWanted = u.bloomAmount > 0.0f || u.halationAmount > 0.0f;
    const bool linearWanted = glowWanted || u.highlightRecovery > 0.0f;
    // Tested against zero rather than for being positive, because a negative sharpness or texture
    // setting needs the luma plane too.
    const bool lumaWanted = u.sharpness != 0.0f || u.textureDetail != 0.0f;
    const std::size_t count = pixelCount(image);
    const std::uint8_t* bytes = image.pixels.data();

    RenderFields fields;
    if (lumaWanted) {
        fields.luma.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t* p = bytes + 3 * i;
            fields.luma[i] = plsh::luminance(
                {static_cast<float>(p[0]) / 255.0f, static_cast<float>(p[1]) / 255.0f, static_cast<float>(p[2]) / 255.0f});
        }
    }
    if (linearWanted) {
        // Only the fields read the linear plane, so it goes when they are built.
        const auto& decoded = decodedBytes();
        std::vector<float3> linear(count);
        for (std::size_t i = 0; i < count; ++i) linear[i] = decodePixel(bytes + 3 * i, decoded);
        if (glowWanted) fields.glow = computeGlow(linear, image.width, image.height, u);
        if (u.highlightRecovery > 0.0f) fields.recovery = computeRecoveryField(linear, image.width, image.height, u);
    }
    // Reads fields.luma, so it has to follow the loop that fills it; a non-zero textureDetail also
    // sets lumaWanted, which guarantees the plane is there.
    if (u.textureDetail != 0.0f) fields.detailBlur = computeDetailField(fields.luma, image.width, image.height, u);
    return fields;
}

// Triangular dither in (-1, 1) code values from one hash: the sum-of-two-uniforms shape
// obtained from a single uniform by inverting its distribution.
float ditherOffset(std::uint32_t hash) {
    // Maps the uniform value to s in -1..1; the square root then bends it into the triangular
    // shape. For example, 0.875 gives s = 0.75 and d = 1 - sqrt(0.25) = 0.5, while 0.5 gives no
    // offset.
    const float s = 2.0f * plsh::hashUniform(hash) - 1.0f;
    const float d = 1.0f - std::sqrt(1.0f - std::abs(s));
    return s < 0.0f ? -d : d;
}

std::uint8_t ditheredByte(float linear, std::uint32_t hash) {
    // Negative light encodes below zero and ends up black.
    const float v = plsh::clamp01(plsh::srgbEncode(linear));
    // Adding 0.5 before floor rounds to nearest, and the dither shifts that decision: 100.3
    // becomes 100 with no offset but 101 with an offset of 0.4. At the ends the sum can reach 256
    // or -1, so the clamp has to come before the cast to a byte.
    const float code = std::floor(v * 255.0f + ditherOffset(hash) + 0.5f);
    return static_cast<std::uint8_t>(std::clamp(code, 0.0f, 255.0f));
}

// The LUT works on sRGB-encoded values in 0..1 and blends with the graded colour by amount.
float3 applyLut(float3 graded, const lut::CubeLut& table, float amount) {
    // Negative channels are cut to 0 before encoding and values above 1 afterwards, so light
    // beyond the displayable range is lost here even when amount is small.
    const float3 encoded = clamp01(plsh::srgbEncode(plsh::max(graded, 0.0f)));
    const float3 looked = clamp01(lut::sample(table, encoded));
    const float3 mixed = encoded + (looked - encoded) * amount;
    return plsh::srgbDecode(mixed);
}

// Grain that has to come after the LUT or the makeup touches lightness only, with no
// gamut step after it.
float3 addGrainLate(float3 graded, float noise, float amount) {
    float3 lab = plsh::oklabFromLinear(graded);
    lab.x = plsh::applyGrain(lab.x, noise, amount);
    return plsh::linearFromOklab(lab);
}

// Everything the row workers share; they only read it, apart from their own output rows.
struct FrameJob {
    // The references and pointers here are borrowed from the caller and from renderSrgbImage's
    // locals, so a job must not outlive that call.
    const Image8& source;
    Image8& output;
    const PipelineUniforms& frameUniforms;  // as the caller gave them
    PipelineUniforms renderUniforms;        // grain taken out when it is applied late
    const RenderFields& fields;
    const lut::CubeLut* lut;                // null unless the LUT is active
    std::span<const std::uint8_t> mask;     // empty when absent or of the wrong length
    const plsh::MakeupShape* makeup;
    float4 makeupBox;
    std::uint32_t frame;
};

// Handles the rows from begin up to but not including end. A pixel's result depends on its
// position, the frame number and shared read-only data, never on the block it falls in, so the
// split between workers cannot show in the picture.
void renderRows(const FrameJob& job, RowRange rows) {
    const Image8& source = job.source;
    const std::int32_t width = source.width;
    const std::int32_t height = source.height;
    const float2 size{static_cast<float>(width), static_cast<float>(height)};
    const PipelineUniforms& u = job.renderUniforms;
    const RenderFields& fields = job.fields;
    const auto& decoded = decodedBytes();

    const bool identity = u.identity == 1;
    // Only bloom is tested, yet halation is read under the same flag, so computeGlow has to fill
    // both together.
    const bool hasGlow = !fields.glow.bloom.empty();
    const bool hasRecovery = !fields.recovery.empty();
    const bool hasDetailBlur = !fields.detailBlur.empty();
    const bool hasLuma = !fields.luma.empty();
    // All fields share one grid size, so one bilinear lookup per pixel serves them all.
    const bool hasGrid = hasGlow || hasRecovery || hasDetailBlur;
    const std::int32_t gridWidth = glowSize(width);
    const std::int32_t gridHeight = glowSize(height);

    const float grainAmount = job.frameUniforms.grainAmount;
    const bool grainOn = grainAmount > 0.0f;
    // Must agree with the condition under which renderSrgbImage zeroes the chain's grain amount;
    // otherwise grain would be applied twice or not at all.
    const bool grainLate = job.lut != nullptr || job.makeup != nullptr;
    // The grain size is a fraction of the image width, so grain scales with resolution: 0.002 on a
    // 1000-pixel row gives cells of 2 pixels.
    const float grainCell = job.frameUniforms.grainSize * size.x;
    const std::uint32_t grainSeed = plsh::grainSeed(job.frame, job.frameUniforms.grainPeriod);

    // One hash stream per channel, so the channels' dither is independent.
    std::uint32_t channelStreams[3];
    // The factor 4 leaves room for the three channel numbers, so neighbouring frames don't share a
    // hash input: frame 1 uses 4, 5 and 6, frame 2 uses 8, 9 and 10.
    for (std::uint32_t k = 0; k < 3; ++k) channelStreams[k] = plsh::pcgHash(4u * job.frame + k);

    for (std::int32_t y = rows.begin; y < rows.end; ++y) {
        std::uint32_t rowDither[3];
        for (std::size_t k = 0; k < 3; ++k) rowDither[k] = plsh::pcgHash(channelStreams[k] + static_cast<std::uint32_t>(y));
        const std::size_t rowStart = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        // At the top and bottom edges the row stands in for its missing neighbour, so the luma
        // reads below stay inside the plane.
        const std::size_t rowAbove = static_cast<std::size_t>(std::max(y - 1, 0)) * static_cast<std::size_t>(width);
        const std::size_t rowBelow =
            static_cast<std::size_t>(std::min(y + 1, height - 1)) * static_cast<std::size_t>(width);

        for (std::int32_t x = 0; x < width; ++x) {
            const std::size_t index = rowStart + static_cast<std::size_t>(x);
            const std::uint8_t* in = source.pixels.data() + 3 * index;
            std::uint8_t* out = job.output.pixels.data() + 3 * index;
            // Pixel centres lie at half coordinates, the convention shared by the field lookup,
            // the grain and the makeup region test.
            const float2 p{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};

            const bool inRegion = job.makeup != nullptr && plsh::insideMakeupRegion(job.makeupBox, p);
            // Copying the bytes skips decoding and dithering, so untouched pixels stay
            // bit-identical to the source.
            if (identity && !inRegion) {
                std::copy(in, in + 3, out);
                continue;
            }

            plsh::PixelEffects effects;
            BilinearTap tap;
            // The tap is set only when a grid exists; each read below is guarded by a flag that
            // implies hasGrid.
            if (hasGrid) tap = BilinearTap::at({p.x / size.x, p.y / size.y}, gridWidth, gridHeight);
            if (hasGlow) {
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
                // Fine detail is the pixel against its four neighbours; the band is the five-pixel
                // mean against the wide blur. With luma 0.6, neighbours at 0.5 and a blur of 0.5,
                // these are 0.1 and 0.52 - 0.5 = 0.02.
                effects.detailFine = luma[index] - mean4;
                effects.detailBand = (4.0f * mean4 + luma[index]) / 5.0f - blurred;
            }

            const float grain = grainOn ? plsh::grainNoise(p, grainCell, grainSeed) : 0.0f;
            effects.grain = grainLate ? 0.0f : grain;
            const float maskValue = job.mask.empty() ? 0.0f : static_cast<float>(job.mask[index]) / 255.0f;

            const float3 input = decodePixel(in, decoded);
            float3 graded = input;
            if (!identity) {
                const float3 balanced = plsh::stagesThreeFour(input, p, size, u);
                graded = plsh::processFromStage4(input, balanced, maskValue, effects, u);
            }

            if (inRegion) graded = plsh::shadeMakeupPixel(graded, input, source, x, y, maskValue, *job.makeup, u);

            // Exact comparison is intended: where the makeup left the colour alone, the original
            // bytes are kept, and the LUT, late grain and dither are all skipped.
            if (identity && graded.x == input.x && graded.y == input.y && graded.z == input.z) {
                std::copy(in, in + 3, out);
                continue;
            }
            if (job.lut != nullptr) graded = applyLut(graded, *job.lut, job.frameUniforms.lutAmount);
            if (grainLate && grainOn) graded = addGrainLate(graded, grain, grainAmount);

            const auto ditherColumn = static_cast<std::uint32_t>(x);
            out[0] = ditheredByte(graded.x, plsh::pcgHash(rowDither[0] + ditherColumn));
            out[1] = ditheredByte(graded.y, plsh::pcgHash(rowDither[1] + ditherColumn));
            out[2] = ditheredByte(graded.z, plsh::pcgHash(rowDither[2] + ditherColumn));
        }
    }
}

}  // namespace

// Splits the rows into contiguous blocks, rounding the block size up, so the last may be shorter
// and there may be fewer blocks than workers. Height 10 with 4 workers gives 0-3, 3-6, 6-9 and
// 9-10, ends excluded; height 5 gives only three blocks. A worker count below 1 counts as 1.
std::vector<RowRange> rowBlocks(std::int32_t height, std::int32_t workers) {
    const std::int32_t n = std::clamp(workers, 1, kMaxWorkers);
    std::vector<RowRange> blocks;
    if (height <= 0) return blocks;
    const std::int32_t rows = (height + n - 1) / n;
    for (std::int32_t k = 0; k < n && k * rows < height; ++k) {
        blocks.push_back({k * rows, std::min((k + 1) * rows, height)});
    }
    return blocks;
}

Image8 renderSrgbImage(const Image8& image, const PipelineUniforms& uniforms, std::uint32_t frame,
                       const lut::CubeLut* lut, std::span<const std::uint8_t> mask,
                       const plsh::MakeupShape* makeup) {
    return renderSrgbImage(image, uniforms, frame, lut, mask, makeup, WorkerPool::shared());
}

Image8 renderSrgbImage(const Image8& image, const PipelineUniforms& uniforms, std::uint32_t frame,
                       const lut::CubeLut* lut, std::span<const std::uint8_t> mask,
                       const plsh::MakeupShape* makeup, WorkerPool& pool) {
    checkImage(image);
    // Leaves before the fields and the per-pixel coordinates, which divide by the width and
    // height.
    if (pixelCount(image) == 0) return image;
    // A grade that changes nothing, with no makeup to draw, is a plain copy.
    if (makeup == nullptr && uniforms.identity == 1) return image;

    const RenderFields fields = prepareFields(image, uniforms);
    const bool lutActive = lut != nullptr && uniforms.lutAmount > 0.0f;
    // Grain belongs on top of the final look, so it moves behind the LUT and the makeup.
    PipelineUniforms renderUniforms = uniforms;
    // Only the copy loses its grain; renderRows takes the amount for late grain from the caller's
    // uniforms.
    if (lutActive || makeup != nullptr) renderUniforms.grainAmount = 0.0f;

    // Allocated at full size up front, so workers write to disjoint rows of a buffer that never
    // moves.
    Image8 output{image.width, image.height, std::vector<std::uint8_t>(image.pixels.size(), 0)};
    const FrameJob job{image,
                       output,
                       uniforms,
                       renderUniforms,
                       fields,
                       lutActive ? lut : nullptr,
                       mask.size() == pixelCount(image) ? mask : std::span<const std::uint8_t>{},
                       makeup,
                       makeup != nullptr ? plsh::makeupRegionBox(*makeup) : float4{},
                       frame};
    const std::vector<RowRange> blocks = rowBlocks(image.height, pool.concurrency());
    // The lambda and the job refer to locals of this function, so this relies on run returning
    // only once every block is done.
    pool.run(blocks.size(), [&](std::size_t k) { renderRows(job, blocks[k]); });
    return output;
}

}  // namespace plab::pipeline
