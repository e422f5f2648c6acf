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

    // Takes the given shape, keeping the storage where it is large enough. The values are
    // left as they were: every user writes every cell.
    void reshape(std::int32_t gridWidth, std::int32_t gridHeight, std::size_t channelCount);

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

// How many blocks forEachBlock makes of count items: a few per thread, so that uneven rows
// even out; one without a pool.
inline std::int32_t blockCount(WorkerPool* pool, std::int32_t count) {
    if (count <= 0) return 0;
    const std::int32_t threads = pool != nullptr ? pool->concurrency() : 1;
    return threads > 1 ? std::min(count, 4 * threads) : 1;
}

// Calls work(begin, end, block) on blockCount(pool, count) consecutive blocks that cover
// 0..count-1; block numbers them from 0, so that each can have scratch of its own that
// does not depend on which thread runs it. Without a pool everything runs here.
template <typename Work>
void forEachBlock(WorkerPool* pool, std::int32_t count, const Work& work) {
    const std::int32_t blocks = blockCount(pool, count);
    if (blocks == 0) return;
    if (blocks == 1) {
        work(0, count, std::size_t{0});
        return;
    }
    pool->run(static_cast<std::size_t>(blocks), [&](std::size_t k) {
        const auto block = static_cast<std::int64_t>(k);
        work(static_cast<std::int32_t>(block * count / blocks), static_cast<std::int32_t>((block + 1) * count / blocks),
             k);
    });
}

// The horizontal pass for rows begin..end-1 of every channel of in, into the same rows of out.
// Reads beyond the ends of a row repeat its edge cell. padded is scratch for one row with
// its edges: in.width + 2 * (weights.size() - 1) floats.
void blurPlaneRows(const GridPlanes& in, std::span<const float> weights, GridPlanes& out, std::int32_t begin,
                   std::int32_t end, float* padded);

// The vertical pass for rows begin..end-1 of one channel, into out: (end - begin) rows of
// width floats. Reads beyond the top and bottom repeat the edge row.
void blurPlaneColumns(const GridPlanes& in, std::size_t channel, std::span<const float> weights, std::int32_t begin,
                      std::int32_t end, float* out);

// What a blur works in: the two passes and the padded rows of the horizontal one. Kept by
// callers that blur frame after frame, so that grids of one size allocate nothing.
struct BlurScratch {
    GridPlanes across;
    GridPlanes down;
    std::vector<float> padded;  // one padded row per block
};

// The most channels a blurred grid may have.
constexpr std::size_t kMaxBlurChannels = 4;

// The full blur, horizontal then vertical, of every channel of grid (at most
// kMaxBlurChannels). Each finished row y is handed to emit(y, rows) with rows[c] pointing
// at channel c's width floats; different rows may be emitted at the same time on
// different threads.
template <typename Emit>
void blurPlanes(const GridPlanes& grid, std::span<const float> weights, WorkerPool* pool, BlurScratch& scratch,
                const Emit& emit) {
    if (grid.width <= 0 || grid.height <= 0 || grid.channels > kMaxBlurChannels) return;
    scratch.across.reshape(grid.width, grid.height, grid.channels);
    scratch.down.reshape(grid.width, grid.height, grid.channels);
    const std::size_t paddedRow = static_cast<std::size_t>(grid.width) + 2 * (weights.size() - 1);
    scratch.padded.resize(paddedRow * static_cast<std::size_t>(blockCount(pool, grid.height)));
    forEachBlock(pool, grid.height, [&](std::int32_t begin, std::int32_t end, std::size_t block) {
        blurPlaneRows(grid, weights, scratch.across, begin, end, scratch.padded.data() + block * paddedRow);
    });
    forEachBlock(pool, grid.height, [&](std::int32_t begin, std::int32_t end, std::size_t) {
        for (std::size_t c = 0; c < grid.channels; ++c) {
            blurPlaneColumns(scratch.across, c, weights, begin, end, scratch.down.row(c, begin));
        }
        const float* rows[kMaxBlurChannels] = {};
        for (std::int32_t y = begin; y < end; ++y) {
            for (std::size_t c = 0; c < grid.channels; ++c) rows[c] = scratch.down.row(c, y);
            emit(y, rows);
        }
    });
}

}  // namespace plab::pipeline
