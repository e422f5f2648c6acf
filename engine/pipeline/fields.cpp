#include "engine/pipeline/fields.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <vector>

#include "engine/pipeline/color_math.h"
#include "engine/pipeline/pixel_stages.h"

namespace plab::pipeline {

using plsh::float2;
using plsh::float3;
using plsh::PipelineUniforms;

namespace {

// Core glow sigma as a fraction of the frame width: 6 px at 1920, the halation radius at
// halation size 0, so a small halation is the core glow alone.
constexpr float kCoreRadius = 0.003125f;

// The four pixels a recovery or detail cell reads, offsets inside its 4x4 block.
constexpr std::int32_t kSampleOffsets[4][2] = {{1, 1}, {3, 1}, {1, 3}, {3, 3}};

float cellsPerWidthUnit(std::int32_t width) { return static_cast<float>(width) / 4.0f; }

void checkPlane(std::size_t length, std::int32_t width, std::int32_t height) {
    if (width < 0 || height < 0 ||
        length != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        throw std::invalid_argument("effect field: the pixel plane does not match the frame size");
    }
}

// Reads a frame plane with coordinates clamped to the frame, as blocks that run past the
// right or bottom edge repeat the last column or row.
template <typename T>
struct ClampedPlane {
    std::span<const T> values;
    std::int32_t width;
    std::int32_t height;

    std::int32_t clampX(std::int32_t x) const { return std::min(x, width - 1); }
    std::int32_t clampY(std::int32_t y) const { return std::min(y, height - 1); }
    const T& operator()(std::int32_t x, std::int32_t y) const {
        return values[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
};

// The colour the effects see: after vignette, exposure and scene white balance, at the
// pixel's centre, without negative light.
float3 stageFourColour(const ClampedPlane<float3>& plane, std::int32_t x, std::int32_t y,
                       const PipelineUniforms& u) {
    const float2 position{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
    const float2 size{static_cast<float>(plane.width), static_cast<float>(plane.height)};
    return plsh::max(plsh::stagesThreeFour(plane(x, y), position, size, u), 0.0f);
}

GlowImage emptyGrid(std::int32_t width, std::int32_t height) {
    const std::int32_t gw = glowSize(width);
    const std::int32_t gh = glowSize(height);
    return {gw, gh, std::vector<float3>(static_cast<std::size_t>(gw) * static_cast<std::size_t>(gh))};
}

// Fills every cell of a quarter-resolution grid with cellValue(i, k).
template <typename CellValue>
GlowImage buildGrid(std::int32_t width, std::int32_t height, CellValue cellValue) {
    GlowImage grid = emptyGrid(width, height);
    std::size_t index = 0;
    for (std::int32_t k = 0; k < grid.height; ++k) {
        for (std::int32_t i = 0; i < grid.width; ++i) grid.cells[index++] = cellValue(i, k);
    }
    return grid;
}

// Mean of the highlight part of each 4x4 block: only what lies above mid-grey glows.
GlowImage glowBase(const ClampedPlane<float3>& plane, const PipelineUniforms& u) {
    return buildGrid(plane.width, plane.height, [&](std::int32_t i, std::int32_t k) {
        float3 sum{};
        for (std::int32_t dy = 0; dy < 4; ++dy) {
            const std::int32_t y = plane.clampY(4 * k + dy);
            for (std::int32_t dx = 0; dx < 4; ++dx) {
                const float3 c = stageFourColour(plane, plane.clampX(4 * i + dx), y, u);
                const float highlight = plsh::smoothstep((plsh::luminance(c) - 0.5f) * 2.0f);
                sum = sum + highlight * c;
            }
        }
        return sum * (1.0f / 16.0f);
    });
}

}  // namespace

GlowSigmas glowSigmas(const PipelineUniforms& uniforms, std::int32_t width) {
    const float q = cellsPerWidthUnit(width);
    return {uniforms.glowRadius.x * q, kCoreRadius * q, uniforms.glowRadius.y * q};
}

float recoverySigma(const PipelineUniforms& uniforms, std::int32_t width) {
    return uniforms.recoveryRadius * cellsPerWidthUnit(width);
}

float detailSigma(const PipelineUniforms& uniforms, std::int32_t width) {
    return uniforms.detailRadius * cellsPerWidthUnit(width);
}

GlowImages computeGlow(std::span<const float3> linear, std::int32_t width, std::int32_t height,
                       const PipelineUniforms& uniforms) {
    checkPlane(linear.size(), width, height);
    if (linear.empty()) return {};
    const GlowImage base = glowBase({linear, width, height}, uniforms);
    const GlowSigmas sigmas = glowSigmas(uniforms, width);

    GlowImages glow;
    glow.bloom = gaussianBlur(base, sigmas.bloom);
    glow.halation = gaussianBlur(base, sigmas.core);
    // A halation wider than the core glow mixes the two: a bright rim with a soft tail.
    if (sigmas.core < sigmas.halation) {
        const GlowImage wide = gaussianBlur(base, sigmas.halation);
        for (std::size_t n = 0; n < wide.cells.size(); ++n) {
            glow.halation.cells[n] = (glow.halation.cells[n] + wide.cells[n]) * 0.5f;
        }
    }
    return glow;
}

GlowImage computeRecoveryField(std::span<const float3> linear, std::int32_t width, std::int32_t height,
                               const PipelineUniforms& uniforms) {
    checkPlane(linear.size(), width, height);
    if (linear.empty()) return {};
    const ClampedPlane<float3> plane{linear, width, height};
    const GlowImage cells = buildGrid(width, height, [&](std::int32_t i, std::int32_t k) {
        float3 sum{};
        for (const auto& offset : kSampleOffsets) {
            const float3 c =
                stageFourColour(plane, plane.clampX(4 * i + offset[0]), plane.clampY(4 * k + offset[1]), uniforms);
            const float Y = plsh::luminance(c);
            const float Yd = std::max(Y, 0.001f);
            const float weight = plsh::smoothstep((Y - 0.7f) / 0.3f);
            // Capped so that one deeply coloured highlight cannot push its surroundings' colour
            // far beyond anything a recovered pixel should take on.
            const float ratioR = std::min(c.x / Yd, 3.0f);
            const float ratioB = std::min(c.z / Yd, 3.0f);
            sum = sum + float3{weight, weight * ratioR, weight * ratioB};
        }
        return sum * 0.25f;
    });
    return gaussianBlur(cells, recoverySigma(uniforms, width));
}

GlowImage computeDetailField(std::span<const float> luma, std::int32_t width, std::int32_t height,
                             const PipelineUniforms& uniforms) {
    checkPlane(luma.size(), width, height);
    if (luma.empty()) return {};
    const ClampedPlane<float> plane{luma, width, height};
    const GlowImage cells = buildGrid(width, height, [&](std::int32_t i, std::int32_t k) {
        float sum = 0.0f;
        for (const auto& offset : kSampleOffsets) {
            sum += plane(plane.clampX(4 * i + offset[0]), plane.clampY(4 * k + offset[1]));
        }
        const float mean = sum / 4.0f;
        return float3{mean, mean, mean};
    });
    return gaussianBlur(cells, detailSigma(uniforms, width));
}

}  // namespace plab::pipeline
