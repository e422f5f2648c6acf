#pragma once
// Quarter-resolution float3 grids that carry a pixel's neighbourhood (glow, bright
// surroundings, large-scale luma) into the per-pixel chain, with their bilinear sampling
// and the separable Gaussian blur that builds them.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/color_math.h"
#include "engine/core/shading_types.h"

namespace plab::pipeline {

// Grid cells per frame dimension: one cell per 4 pixels, rounded up.
constexpr std::int32_t glowSize(std::int32_t n) { return (n + 3) / 4; }

struct GlowImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<plsh::float3> cells;  // row-major; empty means the field is absent

    bool empty() const { return cells.empty(); }

    // The cell at (x, y) with both clamped to the grid, so blurs and samples near the
    // border repeat the edge cell.
    const plsh::float3& at(std::int32_t x, std::int32_t y) const {
        const std::int32_t cx = x < 0 ? 0 : (x >= width ? width - 1 : x);
        const std::int32_t cy = y < 0 ? 0 : (y >= height ? height - 1 : y);
        return cells[static_cast<std::size_t>(cy) * static_cast<std::size_t>(width) +
                     static_cast<std::size_t>(cx)];
    }

    // Bilinear value at uv in 0..1; cell centres sit at ((i + 0.5)/width, (k + 0.5)/height).
    // An absent field samples as zero.
    plsh::float3 sample(plsh::float2 uv) const;
};

struct GlowImages {
    GlowImage bloom;
    GlowImage halation;
};

// The four cells and weights of one bilinear lookup. Every field of a frame has the same
// grid size, so the renderer works the lookup out once per pixel and reads several
// fields with it.
struct BilinearTap {
    std::int32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;  // already clamped to the grid
    float tx = 0, ty = 0;

    static BilinearTap at(plsh::float2 uv, std::int32_t width, std::int32_t height);

    // First along x, then along y; exactly the cell when the tap sits on a cell centre.
    plsh::float3 read(const GlowImage& image) const {
        const plsh::float3 top = plsh::lerp(image.at(x0, y0), image.at(x1, y0), tx);
        const plsh::float3 bottom = plsh::lerp(image.at(x0, y1), image.at(x1, y1), tx);
        return plsh::lerp(top, bottom, ty);
    }
};

// Half of a normalised Gaussian kernel: w[0] is the centre, w[i] the weight at distance i.
// Sigmas below 0.3 cells count as 0.3, so the kernel always has at least one neighbour.
std::vector<float> gaussianWeights(float sigma);

// The same into weights, whose storage is kept where it is large enough.
void gaussianWeights(float sigma, std::vector<float>& weights);

// One separable pass along rows (horizontal) or columns, reading outside the grid as the
// nearest edge cell.
GlowImage blurPass(const GlowImage& image, std::span<const float> weights, bool horizontal);

// A horizontal pass followed by a vertical one with the Gaussian of sigma (in cells).
GlowImage gaussianBlur(const GlowImage& image, float sigma);

}  // namespace plab::pipeline
