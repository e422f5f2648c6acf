#include "engine/chain/grain.h"

#include <algorithm>
#include <cmath>

#include "engine/core/color_math.h"

namespace plsh {

namespace {

// Two uniforms from independent streams sum to a triangular distribution in -1..1,
// which looks more like film grain than flat noise.
float latticeValue(std::uint32_t streamA, std::uint32_t streamB, std::uint32_t cx, std::uint32_t cy) {
    return hashUniform(pcgHash(pcgHash(streamA + cy) + cx)) +
           hashUniform(pcgHash(pcgHash(streamB + cy) + cx)) - 1.0f;
}

}  // namespace

float grainNoise(float2 position, float cellSize, std::uint32_t seed) {
    const float cell = cellSize > 1.0f ? cellSize : 1.0f;
    const float qx = position.x / cell;
    const float qy = position.y / cell;
    const float floorX = std::floor(qx);
    const float floorY = std::floor(qy);
    // Lattice coordinates wrap modulo 2^32 like every other hash input.
    const std::uint32_t ix = static_cast<std::uint32_t>(static_cast<std::int32_t>(floorX));
    const std::uint32_t iy = static_cast<std::uint32_t>(static_cast<std::int32_t>(floorY));
    const float sx = smoothstep(qx - floorX);
    const float sy = smoothstep(qy - floorY);

    const std::uint32_t streamA = pcgHash(4u * seed);
    const std::uint32_t streamB = pcgHash(4u * seed + 1u);
    const float v00 = latticeValue(streamA, streamB, ix, iy);
    const float v10 = latticeValue(streamA, streamB, ix + 1u, iy);
    const float v01 = latticeValue(streamA, streamB, ix, iy + 1u);
    const float v11 = latticeValue(streamA, streamB, ix + 1u, iy + 1u);
    return lerp(lerp(v00, v10, sx), lerp(v01, v11, sx), sy);
}

std::uint32_t grainSeed(std::uint32_t frame, float grainPeriod) {
    // The largest float below 2^32 keeps the conversion defined for any input.
    constexpr float kLargestPeriod = 4294967040.0f;
    if (!(grainPeriod > 1.0f)) return frame;
    return frame / static_cast<std::uint32_t>(std::min(grainPeriod, kLargestPeriod));
}

float applyGrain(float lightness, float noise, float amount) {
    const float midTones = std::max(4.0f * lightness * (1.0f - lightness), 0.0f);
    return clamp01(lightness + noise * amount * midTones);
}

}  // namespace plsh
