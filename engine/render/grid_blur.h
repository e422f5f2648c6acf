#pragma once
// The separable Gaussian blur behind every effect field, on grids kept as one float plane
// per channel: each pass is then a plain loop over floats that the compiler turns into
// vector code, and blocks of rows are shared out over the worker pool. The sums are the
// ones blurPass defines, in the same order, so the planar blur gives the same floats.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/render/worker_pool.h"

namespace plab::pipeline {

// A grid with one row-major float plane per channel, all in one allocation.
struct GridPlanes {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::size_t channels = 0;
    std::vector<float> values;  // channel after channel

    GridPlanes() = default;
    GridPlanes(std::int32_t gridWidth, std::int32_t gridHeight, std::size_t channelCount);

    std::size_t planeSize() const { return static_cast<std::size_t>(width) * static_cast<std::size_t>(height); }
    float* plane(std::size_t channel) { return values.data() + channel * planeSize(); }
    const float* plane(std::size_t channel) const { return values.data() + channel * planeSize(); }
    float* row(std::size_t channel, std::int32_t y) {
        return plane(channel) + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    }
    const float* row(std::size_t channel, std::int32_t y) const {
        return plane(channel) + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    }
};

// Calls work(begin, end) on consecutive blocks that cover 0..count-1, a few blocks per
// thread so that uneven rows even out; without a pool everything runs here in one block.
template <typename Work>
void forEachBlock(WorkerPool* pool, std::int32_t count, const Work& work) {
    if (count <= 0) return;
    const std::int32_t threads = pool != nullptr ? pool->concurrency() : 1;
    const std::int32_t blocks = threads > 1 ? std::min(count, 4 * threads) : 1;
    if (blocks == 1) {
        work(0, count);
        return;
    }
    pool->run(static_cast<std::size_t>(blocks), [&](std::size_t k) {
        const auto block = static_cast<std::int64_t>(k);
        work(static_cast<std::int32_t>(block * count / blocks), static_cast<std::int32_t>((block + 1) * count / blocks));
    });
}

// The horizontal pass for rows begin..end-1 of every channel of in, into the same rows of out.
// Reads beyond the ends of a row repeat its edge cell.
void blurPlaneRows(const GridPlanes& in, std::span<const float> weights, GridPlanes& out, std::int32_t begin,
                   std::int32_t end);

// The vertical pass for rows begin..end-1 of one channel, into out: (end - begin) rows of
// width floats. Reads beyond the top and bottom repeat the edge row.
void blurPlaneColumns(const GridPlanes& in, std::size_t channel, std::span<const float> weights, std::int32_t begin,
                      std::int32_t end, float* out);

// The full blur, horizontal then vertical, of every channel of grid. Each finished row y is
// handed to emit(y, rows) with rows[c] pointing at channel c's width floats; different rows
// may be emitted at the same time on different threads. across holds the horizontal pass
// (resized to fit), so that several blurs of one frame can share it.
template <typename Emit>
void blurPlanes(const GridPlanes& grid, std::span<const float> weights, WorkerPool* pool, GridPlanes& across,
                const Emit& emit) {
    if (grid.width <= 0 || grid.height <= 0) return;
    if (across.width != grid.width || across.height != grid.height || across.channels != grid.channels) {
        across = GridPlanes(grid.width, grid.height, grid.channels);
    }
    forEachBlock(pool, grid.height, [&](std::int32_t begin, std::int32_t end) {
        blurPlaneRows(grid, weights, across, begin, end);
    });
    forEachBlock(pool, grid.height, [&](std::int32_t begin, std::int32_t end) {
        const std::size_t width = static_cast<std::size_t>(grid.width);
        const std::size_t plane = static_cast<std::size_t>(end - begin) * width;
        std::vector<float> block(plane * grid.channels);
        for (std::size_t c = 0; c < grid.channels; ++c) {
            blurPlaneColumns(across, c, weights, begin, end, block.data() + c * plane);
        }
        std::vector<const float*> rows(grid.channels);
        for (std::int32_t y = begin; y < end; ++y) {
            const std::size_t offset = static_cast<std::size_t>(y - begin) * width;
            for (std::size_t c = 0; c < rows.size(); ++c) rows[c] = block.data() + c * plane + offset;
            emit(y, rows.data());
        }
    });
}

}  // namespace plab::pipeline
