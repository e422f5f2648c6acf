#include "engine/chain/grain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/color_math.h"

namespace plsh {
namespace {

// The lattice value spelled out from its definition: two hash streams per seed, each
// hashed by row then column, their uniforms summed into a triangular value in -1..1.
float expectedLatticeValue(std::uint32_t seed, std::uint32_t cx, std::uint32_t cy) {
    const std::uint32_t a = pcgHash(4u * seed);
    const std::uint32_t b = pcgHash(4u * seed + 1u);
    const float ua = static_cast<float>(pcgHash(pcgHash(a + cy) + cx) >> 8) / 16777216.0f;
    const float ub = static_cast<float>(pcgHash(pcgHash(b + cy) + cx) >> 8) / 16777216.0f;
    return ua + ub - 1.0f;
}

TEST(GrainNoise, IsTheLatticeValueAtLatticePoints) {
    struct Case {
        float cellSize;
        std::uint32_t seed;
        std::uint32_t cx, cy;
    };
    const Case cases[] = {{1.0f, 0u, 0u, 0u}, {1.0f, 7u, 13u, 2u}, {4.0f, 1u, 2u, 3u},
                          {3.25f, 123456u, 40u, 17u}, {2.5f, 0xFFFFFFFFu, 255u, 100u}};
    for (const Case& c : cases) {
        const float2 position{static_cast<float>(c.cx) * c.cellSize, static_cast<float>(c.cy) * c.cellSize};
        EXPECT_EQ(grainNoise(position, c.cellSize, c.seed), expectedLatticeValue(c.seed, c.cx, c.cy))
            << "cell " << c.cellSize << " seed " << c.seed << " at " << c.cx << ", " << c.cy;
    }
}

TEST(GrainNoise, InterpolatesSmoothlyBetweenLatticeValues) {
    // Half way between four lattice points the smooth weights are exactly 1/2.
    const float cell = 4.0f;
    const std::uint32_t seed = 9u;
    const float v00 = expectedLatticeValue(seed, 2u, 5u);
    const float v10 = expectedLatticeValue(seed, 3u, 5u);
    const float v01 = expectedLatticeValue(seed, 2u, 6u);
    const float v11 = expectedLatticeValue(seed, 3u, 6u);
    EXPECT_NEAR(grainNoise({10.0f, 22.0f}, cell, seed), (v00 + v10 + v01 + v11) / 4.0f, 1e-6f);
    // Along a lattice row only the two points of that row count.
    EXPECT_NEAR(grainNoise({10.0f, 20.0f}, cell, seed), (v00 + v10) / 2.0f, 1e-6f);
    // Anywhere inside the cell the value stays between the corners.
    const float lo = std::min({v00, v10, v01, v11});
    const float hi = std::max({v00, v10, v01, v11});
    for (float x = 8.0f; x < 12.0f; x += 0.37f) {
        for (float y = 20.0f; y < 24.0f; y += 0.41f) {
            const float v = grainNoise({x, y}, cell, seed);
            EXPECT_GE(v, lo - 1e-6f);
            EXPECT_LE(v, hi + 1e-6f);
        }
    }
}

TEST(GrainNoise, LatticeValuesFollowATriangularDistribution) {
    // At lattice points the noise is the raw lattice value: a sum of two uniforms minus 1,
    // with mean 0, variance 1/6 and a quarter of its values beyond +-0.5.
    int count = 0;
    double sum = 0;
    double sumOfSquares = 0;
    int beyondHalf = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const float v = grainNoise({static_cast<float>(x), static_cast<float>(y)}, 1.0f, 5u);
            ASSERT_GE(v, -1.0f);
            ASSERT_LE(v, 1.0f);
            sum += v;
            sumOfSquares += static_cast<double>(v) * v;
            beyondHalf += (v > 0.5f || v < -0.5f) ? 1 : 0;
            ++count;
        }
    }
    EXPECT_NEAR(sum / count, 0.0, 0.03);
    EXPECT_NEAR(sumOfSquares / count, 1.0 / 6.0, 0.02);
    EXPECT_NEAR(static_cast<double>(beyondHalf) / count, 0.25, 0.03);
}

TEST(GrainNoise, IsRepeatableAndSeedsGiveUnrelatedPatterns) {
    int differing = 0;
    double productSum = 0;
    for (int i = 0; i < 400; ++i) {
        const float2 p{static_cast<float>(i % 20) * 1.7f + 0.5f, static_cast<float>(i / 20) * 2.3f + 0.5f};
        const float first = grainNoise(p, 1.5f, 0u);
        EXPECT_EQ(first, grainNoise(p, 1.5f, 0u));
        const float other = grainNoise(p, 1.5f, 1u);
        differing += first != other ? 1 : 0;
        productSum += static_cast<double>(first) * other;
    }
    EXPECT_GT(differing, 390);
    EXPECT_LT(std::abs(productSum / 400.0), 0.05);
}

TEST(GrainNoise, CellsBelowOnePixelCountAsOne) {
    for (float x : {0.5f, 3.5f, 17.25f}) {
        for (float y : {0.5f, 8.5f, 31.75f}) {
            EXPECT_EQ(grainNoise({x, y}, 0.5f, 3u), grainNoise({x, y}, 1.0f, 3u));
            EXPECT_EQ(grainNoise({x, y}, 0.0f, 3u), grainNoise({x, y}, 1.0f, 3u));
            EXPECT_EQ(grainNoise({x, y}, -2.0f, 3u), grainNoise({x, y}, 1.0f, 3u));
        }
    }
}

TEST(GrainSeed, ChangesEveryPeriodFrames) {
    struct Case {
        std::uint32_t frame;
        float period;
        std::uint32_t seed;
    };
    const Case cases[] = {
        {0, 3, 0}, {1, 3, 0}, {2, 3, 0}, {3, 3, 1}, {5, 3, 1}, {6, 3, 2},  // for stream
        {0, 1, 0}, {1, 1, 1}, {77, 1, 77},                                 // every frame
        {5, 0, 5}, {5, -3, 5},                                             // period below 1 counts as 1
        {0xFFFFFFFFu, 3, 0x55555555u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(grainSeed(c.frame, c.period), c.seed) << "frame " << c.frame << " period " << c.period;
    }
}

TEST(GrainSeed, StreamFramesShareOnePattern) {
    const float2 p{12.5f, 7.5f};
    const float frame0 = grainNoise(p, 3.0f, grainSeed(0, 3));
    EXPECT_EQ(grainNoise(p, 3.0f, grainSeed(1, 3)), frame0);
    EXPECT_EQ(grainNoise(p, 3.0f, grainSeed(2, 3)), frame0);
    EXPECT_NE(grainNoise(p, 3.0f, grainSeed(3, 3)), frame0);
}

TEST(ApplyGrain, StrongestInMidTonesAndNoneAtTheEnds) {
    struct Case {
        float lightness, noise, amount, expected;
    };
    const Case cases[] = {
        {0.5f, 1.0f, 0.06f, 0.56f},   // full strength at L = 0.5
        {0.5f, -1.0f, 0.06f, 0.44f},
        {0.25f, 1.0f, 0.06f, 0.25f + 0.06f * 0.75f},
        {0.0f, 1.0f, 0.06f, 0.0f},    // black stays black
        {1.0f, -1.0f, 0.06f, 1.0f},   // white stays white
        {0.5f, 0.7f, 0.0f, 0.5f},     // amount 0 adds nothing
        {1.2f, 0.0f, 0.06f, 1.0f},    // the result is a valid lightness
        {-0.1f, 0.0f, 0.06f, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(applyGrain(c.lightness, c.noise, c.amount), c.expected, 1e-6f)
            << "L " << c.lightness << " noise " << c.noise;
    }
}

}  // namespace
}  // namespace plsh
