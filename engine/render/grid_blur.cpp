#include "engine/render/grid_blur.h"

#include <algorithm>

namespace plab::pipeline {

namespace {

// The two loops every blur pass spends its time in. On x86-64 Linux GCC also builds them
// for AVX2 and picks that copy at load time on processors that have it: eight floats per
// instruction instead of four. AVX2 alone brings no fused multiply-add, so both copies
// round exactly alike. ThreadSanitizer builds keep the one copy: the loader runs the
// copy-picking resolver before the sanitizer's runtime is up, and its instrumented code crashes.
#if defined(__SANITIZE_THREAD__)
#define LUMETRA_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define LUMETRA_THREAD_SANITIZER 1
#endif
#endif
#if defined(__GNUC__) && defined(__x86_64__) && defined(__linux__) && !defined(LUMETRA_THREAD_SANITIZER)
#define LUMETRA_BLUR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define LUMETRA_BLUR_CLONES
#endif

// out[x] = w * in[x]
LUMETRA_BLUR_CLONES void scaleRow(float* __restrict out, const float* __restrict in, float w, std::size_t n) {
    for (std::size_t x = 0; x < n; ++x) out[x] = w * in[x];
}

// out[x] = out[x] + w * (a[x] + b[x])
LUMETRA_BLUR_CLONES void addPair(float* __restrict out, const float* __restrict a, const float* __restrict b, float w,
                                 std::size_t n) {
    for (std::size_t x = 0; x < n; ++x) out[x] = out[x] + w * (a[x] + b[x]);
}

}  // namespace

GridPlanes::GridPlanes(std::int32_t gridWidth, std::int32_t gridHeight, std::size_t channelCount)
    : width(gridWidth), height(gridHeight), channels(channelCount), values(channelCount * planeSize()) {}

void GridPlanes::reshape(std::int32_t gridWidth, std::int32_t gridHeight, std::size_t channelCount) {
    width = gridWidth;
    height = gridHeight;
    channels = channelCount;
    values.resize(channelCount * planeSize());
}

void blurPlaneRows(const GridPlanes& in, std::span<const float> weights, GridPlanes& out, std::int32_t begin,
                   std::int32_t end, float* padded) {
    const auto radius = static_cast<std::ptrdiff_t>(weights.size()) - 1;
    const auto width = static_cast<std::ptrdiff_t>(in.width);
    // One row padded with copies of its edge cells on both sides, so the sums below need
    // no bounds checks and vectorise.
    for (std::size_t c = 0; c < in.channels; ++c) {
        for (std::int32_t y = begin; y < end; ++y) {
            const float* source = in.row(c, y);
            std::fill(padded, padded + radius, source[0]);
            std::copy(source, source + width, padded + radius);
            std::fill(padded + radius + width, padded + width + 2 * radius, source[width - 1]);

            const float* centre = padded + radius;
            float* row = out.row(c, y);
            // w[0]*in(x) first, then w[i]*(in(x - i) + in(x + i)) for i = 1, 2, ... added one
            // at a time: the order blurPass defines, so the rounding is the same.
            scaleRow(row, centre, weights[0], static_cast<std::size_t>(width));
            for (std::ptrdiff_t i = 1; i <= radius; ++i) {
                addPair(row, centre - i, centre + i, weights[static_cast<std::size_t>(i)], static_cast<std::size_t>(width));
            }
        }
    }
}

void blurPlaneColumns(const GridPlanes& in, std::size_t channel, std::span<const float> weights, std::int32_t begin,
                      std::int32_t end, float* out) {
    // Strips of columns keep the 2r + 1 input rows a strip reads in the cache while the
    // rows below reuse them; whole rows of a photo-sized grid would not fit.
    constexpr std::size_t kStrip = 256;
    const auto radius = static_cast<std::int32_t>(weights.size()) - 1;
    const auto width = static_cast<std::size_t>(in.width);
    const std::int32_t last = in.height - 1;
    const float w0 = weights[0];
    for (std::size_t x0 = 0; x0 < width; x0 += kStrip) {
        const std::size_t n = std::min(kStrip, width - x0);
        for (std::int32_t y = begin; y < end; ++y) {
            float* row = out + static_cast<std::size_t>(y - begin) * width + x0;
            scaleRow(row, in.row(channel, y) + x0, w0, n);
            // The same order of sums as along rows.
            for (std::int32_t i = 1; i <= radius; ++i) {
                const float* above = in.row(channel, std::clamp(y - i, 0, last)) + x0;
                const float* below = in.row(channel, std::clamp(y + i, 0, last)) + x0;
                addPair(row, above, below, weights[static_cast<std::size_t>(i)], n);
            }
        }
    }
}

}  // namespace plab::pipeline
