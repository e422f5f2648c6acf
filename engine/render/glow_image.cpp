#include "engine/render/glow_image.h"

#include <algorithm>
#include <cmath>

#include "engine/render/grid_blur.h"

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

GridPlanes toPlanes(const GlowImage& image) {
    GridPlanes planes(image.width, image.height, 3);
    for (std::size_t n = 0; n < image.cells.size(); ++n) {
        planes.plane(0)[n] = image.cells[n].x;
        planes.plane(1)[n] = image.cells[n].y;
        planes.plane(2)[n] = image.cells[n].z;
    }
    return planes;
}

// Writes one finished row of three channel planes into the cells of row y.
void storeRow(GlowImage& image, std::int32_t y, const float* const* rows) {
    float3* cells = &image.cells[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width)];
    for (std::int32_t x = 0; x < image.width; ++x) cells[x] = {rows[0][x], rows[1][x], rows[2][x]};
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
    std::vector<float> weights;
    gaussianWeights(sigma, weights);
    return weights;
}

void gaussianWeights(float sigma, std::vector<float>& weights) {
    // No field needs a kernel anywhere near this wide; the bound only keeps a corrupt sigma
    // from asking for an unbounded kernel. NaN falls to the 0.3 floor.
    constexpr float kLargestSigma = 10000.0f;
    const float s = sigma > 0.3f ? std::min(sigma, kLargestSigma) : 0.3f;
    const auto radius = std::max(static_cast<std::int32_t>(std::ceil(3.0f * s)), 1);

    weights.resize(static_cast<std::size_t>(radius) + 1);
    float sides = 0.0f;  // one side of the kernel, w[1] + ... + w[r]
    for (std::int32_t i = 0; i <= radius; ++i) {
        const float d = static_cast<float>(i) / s;
        weights[static_cast<std::size_t>(i)] = std::exp(-0.5f * d * d);
        if (i > 0) sides += weights[static_cast<std::size_t>(i)];
    }
    const float total = weights[0] + 2.0f * sides;
    for (float& w : weights) w /= total;
}

GlowImage blurPass(const GlowImage& image, std::span<const float> weights, bool horizontal) {
    // Without a kernel there is nothing to spread; the grid passes through.
    if (image.empty() || weights.empty() || cellCount(image) != image.cells.size()) return image;
    const GridPlanes planes = toPlanes(image);
    GlowImage out{image.width, image.height, std::vector<float3>(image.cells.size())};
    if (horizontal) {
        GridPlanes across(image.width, image.height, 3);
        std::vector<float> padded(static_cast<std::size_t>(image.width) + 2 * (weights.size() - 1));
        blurPlaneRows(planes, weights, across, 0, image.height, padded.data());
        for (std::int32_t y = 0; y < image.height; ++y) {
            const float* rows[3] = {across.row(0, y), across.row(1, y), across.row(2, y)};
            storeRow(out, y, rows);
        }
    } else {
        const std::size_t plane = cellCount(image);
        std::vector<float> block(3 * plane);
        for (std::size_t c = 0; c < 3; ++c) blurPlaneColumns(planes, c, weights, 0, image.height, block.data() + c * plane);
        for (std::int32_t y = 0; y < image.height; ++y) {
            const std::size_t offset = static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width);
            const float* rows[3] = {&block[offset], &block[plane + offset], &block[2 * plane + offset]};
            storeRow(out, y, rows);
        }
    }
    return out;
}

GlowImage gaussianBlur(const GlowImage& image, float sigma) {
    if (image.empty() || cellCount(image) != image.cells.size()) return image;
    const std::vector<float> weights = gaussianWeights(sigma);
    GlowImage out{image.width, image.height, std::vector<float3>(image.cells.size())};
    BlurScratch scratch;
    blurPlanes(toPlanes(image), weights, nullptr, scratch, [&](std::int32_t y, const float* const* rows) { storeRow(out, y, rows); });
    return out;
}

}  // namespace plab::pipeline
