#include "engine/render/renderer.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <stdexcept>

#include "engine/lut/cube.h"
#include "engine/lut/lut_step.h"
#include "engine/makeup/makeup_pass.h"
#include "engine/render/fast/fast_rows.h"
#include "engine/render/render_job.h"
#include "engine/render/worker_pool.h"

namespace plab::pipeline {

using plsh::float3;
using plsh::PipelineUniforms;

namespace {

// A frame's row blocks, without allocating.
struct RowBlocks {
    std::array<RowRange, kMaxRowBlocks> blocks{};
    std::size_t count = 0;
};

RowBlocks splitRows(std::int32_t height, std::int32_t workers) {
    const std::int32_t n = std::clamp(workers, 1, kMaxRowBlocks);
    RowBlocks split;
    if (height <= 0) return split;
    const std::int32_t rows = (height + n - 1) / n;
    for (std::int32_t k = 0; k < n && k * rows < height; ++k) {
        split.blocks[split.count++] = {k * rows, std::min((k + 1) * rows, height)};
    }
    return split;
}

// ---- the vectorised loop's view of a frame ------------------------------------------------

const FrameJob& jobOf(const void* context) { return *static_cast<const FrameJob*>(context); }

void lookUpLutStep(const void* context, float rgb[3]) {
    const float3 looked = lut::lookUpLut(*jobOf(context).lut, {rgb[0], rgb[1], rgb[2]});
    rgb[0] = looked.x;
    rgb[1] = looked.y;
    rgb[2] = looked.z;
}

float hairDetailStep(const void* context, std::int32_t x, std::int32_t y) {
    const FrameJob& job = jobOf(context);
    return plsh::makeupHairDetail(job.source, x, y, *job.makeup);
}

const float* cellsOf(const GlowImage& image) {
    return image.empty() ? nullptr : reinterpret_cast<const float*>(image.cells.data());
}

fast::FastFrame fastFrameOf(const FrameJob& job) {
    static_assert(sizeof(float3) == 4 * sizeof(float), "field cells are read as four floats");
    fast::FastFrame f;
    f.source = job.source.data();
    f.output = job.output.data();
    f.width = job.source.width();
    f.height = job.source.height();
    f.decodeTable = decodedBytes().data();
    f.renderUniforms = &job.renderUniforms;
    f.identity = job.renderUniforms.identity == 1;
    f.bloom = cellsOf(job.fields.glow.bloom);
    f.halation = cellsOf(job.fields.glow.halation);
    f.recovery = cellsOf(job.fields.recovery);
    f.detailBlur = cellsOf(job.fields.detailBlur);
    f.gridWidth = glowSize(job.source.width());
    f.gridHeight = glowSize(job.source.height());
    f.luma = job.fields.luma.empty() ? nullptr : job.fields.luma.data();
    f.mask = job.mask.empty() ? nullptr : job.mask.data();
    f.grainOn = job.grainOn;
    f.grainLate = job.grainLate;
    f.grainAmount = job.frameUniforms.grainAmount;
    f.grainCell = job.grainCell > 1.0f ? job.grainCell : 1.0f;
    f.grainSeed = job.grainSeed;
    f.lutActive = job.lut != nullptr;
    f.lutAmount = job.frameUniforms.lutAmount;
    if (job.lut != nullptr && lut::isCompleteLattice(*job.lut)) {
        f.lutTable = reinterpret_cast<const float*>(job.lut->table.data());
        f.lutSize = job.lut->size;
        f.lutTableBounded = std::all_of(job.lut->table.begin(), job.lut->table.end(), [](const float3& v) {
            return v.x >= -2.0f && v.x <= 2.0f && v.y >= -2.0f && v.y <= 2.0f && v.z >= -2.0f && v.z <= 2.0f;
        });
        // A table with steeper slopes than that magnifies the neutral chain's rounding of
        // the most saturated colours beyond a code value: it keeps the whole chain.
        f.lutOnly = f.lutTableBounded && job.renderUniforms.lutOnly == 1 && job.makeup == nullptr && !job.grainOn;
    }
    std::copy(std::begin(job.ditherStreams), std::end(job.ditherStreams), f.ditherStreams);
    f.makeupShape = job.makeup;
    f.makeupBox[0] = job.makeupBox.x;
    f.makeupBox[1] = job.makeupBox.y;
    f.makeupBox[2] = job.makeupBox.z;
    f.makeupBox[3] = job.makeupBox.w;
    f.context = &job;
    f.lookUpLut = lookUpLutStep;
    f.hairDetail = hairDetailStep;
    return f;
}

}  // namespace

bool fastRenderingAvailable() {
    static const bool available = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return available;
}

std::vector<RowRange> rowBlocks(std::int32_t height, std::int32_t workers) {
    const RowBlocks split = splitRows(height, workers);
    return {split.blocks.begin(), split.blocks.begin() + static_cast<std::ptrdiff_t>(split.count)};
}

Image8 renderSrgbImage(const Image8& image, const PipelineUniforms& uniforms, std::uint32_t frame,
                       const lut::CubeLut* lut, std::span<const std::uint8_t> mask,
                       const plsh::MakeupShape* makeup) {
    return renderSrgbImage(image, uniforms, frame, lut, mask, makeup, WorkerPool::shared(), RenderPath::automatic);
}

Image8 renderSrgbImage(const Image8& image, const PipelineUniforms& uniforms, std::uint32_t frame,
                       const lut::CubeLut* lut, std::span<const std::uint8_t> mask,
                       const plsh::MakeupShape* makeup, WorkerPool& pool) {
    return renderSrgbImage(image, uniforms, frame, lut, mask, makeup, pool, RenderPath::automatic);
}

Image8 renderSrgbImage(const Image8& image, const PipelineUniforms& uniforms, std::uint32_t frame,
                       const lut::CubeLut* lut, std::span<const std::uint8_t> mask,
                       const plsh::MakeupShape* makeup, WorkerPool& pool, RenderPath path) {
    Image8 output;
    renderSrgbImageInto(image, uniforms, frame, lut, mask, makeup, pool, path, output);
    return output;
}

void renderSrgbImageInto(const Image8& image, const PipelineUniforms& uniforms, std::uint32_t frame,
                         const lut::CubeLut* lut, std::span<const std::uint8_t> mask, const plsh::MakeupShape* makeup,
                         WorkerPool& pool, RenderPath path, Image8& output) {
    RenderScratch scratch;
    renderSrgbImageInto(image, uniforms, frame, lut, mask, makeup, pool, path, output, scratch);
}

void renderSrgbImageInto(const Image8& image, const PipelineUniforms& uniforms, std::uint32_t frame,
                         const lut::CubeLut* lut, std::span<const std::uint8_t> mask, const plsh::MakeupShape* makeup,
                         WorkerPool& pool, RenderPath path, Image8& output, RenderScratch& scratch) {
    // Rows read their neighbours (detail, makeup hair), so the picture cannot be graded in place.
    if (&output == &image) throw std::invalid_argument("renderSrgbImageInto: the output is the image itself");
    // A grade that changes nothing, with no makeup to draw, is a plain copy.
    if (image.empty() || (makeup == nullptr && uniforms.identity == 1)) {
        output = image;
        return;
    }

    computeFrameFields(image, uniforms, pool, scratch.fields);
    output.resize(image.width(), image.height());
    const FrameJob job = makeFrameJob(image, output, uniforms, frame, lut, mask, makeup, scratch.fields);
    const RowBlocks split = splitRows(image.height(), pool.concurrency());
    const auto& blocks = split.blocks;

    const bool vectorised = path == RenderPath::automatic && fastRenderingAvailable();
    if (vectorised) {
        const fast::FastFrame fastFrame = fastFrameOf(job);
        pool.run(split.count, [&](std::size_t k) {
            fast::renderRowsAvx2(fastFrame, blocks[k].begin, blocks[k].end, scratch.rows[k]);
        });
    } else {
        pool.run(split.count, [&](std::size_t k) { renderRowsReference(job, blocks[k]); });
    }
}

}  // namespace plab::pipeline
