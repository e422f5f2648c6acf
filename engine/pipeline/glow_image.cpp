#include "engine/pipeline/glow_image.h"

#include <algorithm>
#include <cmath>

namespace plab::pipeline {

using plsh::float2;
using plsh::float3;

namespace {

// Grid coordinate of a sample, kept within one cell beyond the grid: further out both
// taps clamp to the edge cell anyway, and the bound keeps a stray (or NaN) coordinate
// from overflowing the integer conversion.
float boundedCoordinate(float f, std::int32_t size) {
    const float limit = static_cast<float>(size);
    return f > -1.0f ? (f < limit ? f : limit) : -1.0f;
}

std::int32_t clampIndex(std::int32_t i, std::int32_t size) { return std::clamp(i, 0, size - 1); }

std::size_t cellCount(const GlowImage& image) {
    return static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
}

// out = w[0]*in(x) + sum over i of w[i]*(in(x - i) + in(x + i)), in this order, so that
// the horizontal and vertical passes round the same way.
void blurRows(const GlowImage& in, std::span<const float> weights, GlowImage& out) {
    const std::int32_t radius = static_cast<std::int32_t>(weights.size()) - 1;
    // One row padded with copies of its edge cells on both sides.
    std::vector<float3> padded(static_cast<std::size_t>(in.width + 2 * radius));
    for (std::int32_t y = 0; y < in.height; ++y) {
        for (std::int32_t x = -radius; x < in.width + radius; ++x) {
            padded[static_cast<std::size_t>(x + radius)] = in.at(x, y);
        }
        float3* row = &out.cells[static_cast<std::size_t>(y) * static_cast<std::size_t>(in.width)];
        for (std::int32_t x = 0; x < in.width; ++x) {
            const float3* centre = &padded[static_cast<std::size_t>(x + radius)];
            float3 sum = weights[0] * centre[0];
            for (std::int32_t i = 1; i <= radius; ++i) {
                sum = sum + weights[static_cast<std::size_t>(i)] * (centre[-i] + centre[i]);
            }
            row[x] = sum;
        }
    }
}

// Same sums along columns, accumulated a whole row at a time to walk memory in order.
void blurColumns(const GlowImage& in, std::span<const float> weights, GlowImage& out) {
    const std::int32_t radius = static_cast<std::int32_t>(weights.size()) - 1;
    const auto width = static_cast<std::size_t>(in.width);
    for (std::int32_t y = 0; y < in.height; ++y) {
        float3* row = &out.cells[static_cast<std::size_t>(y) * width];
        const float3* centre = &in.at(0, y);
        for (std::size_t x = 0; x < width; ++x) row[x] = weights[0] * centre[x];
        for (std::int32_t i = 1; i <= radius; ++i) {
            const float3* above = &in.at(0, clampIndex(y - i, in.height));
            const float3* below = &in.at(0, clampIndex(y + i, in.height));
            const float w = weights[static_cast<std::size_t>(i)];
            for (std::size_t x = 0; x < width; ++x) row[x] = row[x] + w * (above[x] + below[x]);
        }
    }
}

}  // namespace

float3 GlowImage::sample(float2 uv) const {
    if (empty()) return {};
    return BilinearTap::at(uv, width, height).read(*this);
}

BilinearTap BilinearTap::at(float2 uv, std::int32_t width, std::int32_t height) {
    const float fx = boundedCoordinate(static_cast<float>(width) * uv.x - 0.5f, width);
    const float fy = boundedCoordinate(static_cast<float>(height) * uv.y - 0.5f, height);
    const float floorX = std::floor(fx);
    const float floorY = std::floor(fy);
    const auto ix = static_cast<std::int32_t>(floorX);
    const auto iy = static_cast<std::int32_t>(floorY);
    BilinearTap tap;
    tap.x0 = clampIndex(ix, width);
    tap.x1 = clampIndex(ix + 1, width);
    tap.y0 = clampIndex(iy, height);
    tap.y1 = clampIndex(iy + 1, height);
    tap.tx = fx - floorX;
    tap.ty = fy - floorY;
    return tap;
}

std::vector<float> gaussianWeights(float sigma) {
    // No field needs a kernel anywhere near this wide; the bound only keeps a corrupt sigma
    // from asking for an unbounded kernel. NaN falls to the 0.3 floor.
    constexpr float kLargestSigma = 10000.0f;
    const float s = sigma > 0.3f ? std::min(sigma, kLargestSigma) : 0.3f;
    const auto radius = std::max(static_cast<std::int32_t>(std::ceil(3.0f * s)), 1);

    std::vector<float> weights(static_cast<std::size_t>(radius) + 1);
    float sides = 0.0f;  // one side of the kernel, w[1] + ... + w[r]
    for (std::int32_t i = 0; i <= radius; ++i) {
        const float d = static_cast<float>(i) / s;
        weights[static_cast<std::size_t>(i)] = std::exp(-0.5f * d * d);
        if (i > 0) sides += weights[static_cast<std::size_t>(i)];
    }
    const float total = weights[0] + 2.0f * sides;
    for (float& w : weights) w /= total;
    return weights;
}

GlowImage blurPass(const GlowImage& image, std::span<const float> weights, bool horizontal) {
    // Without a kernel there is nothing to spread; the grid passes through.
    if (image.empty() || weights.empty() || cellCount(image) != image.cells.size()) return image;
    GlowImage out{image.width, image.height, std::vector<float3>(image.cells.size())};
    if (horizontal) {
        blurRows(image, weights, out);
    } else {
        blurColumns(image, weights, out);
    }
    return out;
}

GlowImage gaussianBlur(const GlowImage& image, float sigma) {
    const std::vector<float> weights = gaussianWeights(sigma);
    return blurPass(blurPass(image, weights, true), weights, false);
}

}  // namespace plab::pipeline
