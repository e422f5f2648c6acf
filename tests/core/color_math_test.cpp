#include "engine/core/color_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace plsh {
namespace {

// ---- sRGB transfer -------------------------------------------------------------------

struct SrgbPair {
    float encoded;
    float linear;
};

// Reference values from the sRGB definition evaluated in double precision.
constexpr SrgbPair kSrgbPairs[] = {
    {0.0f, 0.0f},
    {0.04045f, 0.0031308050f},  // end of the linear segment
    {0.2f, 0.0331047666f},
    {0.5f, 0.2140411405f},
    {0.4613561295f, 0.18f},  // mid grey
    {0.7353569831f, 0.5f},
    {1.0f, 1.0f},
};

TEST(SrgbTransfer, MatchesReferenceValuesBothWays) {
    for (const SrgbPair& p : kSrgbPairs) {
        SCOPED_TRACE(p.encoded);
        EXPECT_NEAR(srgbDecode(p.encoded), p.linear, 2e-7f);
        EXPECT_NEAR(srgbEncode(p.linear), p.encoded, 5e-7f);
    }
}

TEST(SrgbTransfer, LinearSegmentBelowTheThresholds) {
    EXPECT_FLOAT_EQ(srgbDecode(0.02f), 0.02f / 12.92f);
    EXPECT_FLOAT_EQ(srgbEncode(0.001f), 0.01292f);
    // Negative light stays negative through the linear segment.
    EXPECT_FLOAT_EQ(srgbEncode(-0.001f), -0.01292f);
}

TEST(SrgbTransfer, EveryByteRoundTrips) {
    for (int i = 0; i <= 255; ++i) {
        const float v = static_cast<float>(i) / 255.0f;
        EXPECT_NEAR(srgbEncode(srgbDecode(v)) * 255.0f, static_cast<float>(i), 1e-3f) << i;
    }
}

TEST(SrgbTransfer, Float3VersionsWorkPerChannel) {
    const float3 linear = srgbDecode(float3{0.2f, 0.5f, 1.0f});
    EXPECT_FLOAT_EQ(linear.x, srgbDecode(0.2f));
    EXPECT_FLOAT_EQ(linear.y, srgbDecode(0.5f));
    EXPECT_FLOAT_EQ(linear.z, srgbDecode(1.0f));
    const float3 encoded = srgbEncode(linear);
    EXPECT_NEAR(encoded.x, 0.2f, 1e-6f);
    EXPECT_NEAR(encoded.y, 0.5f, 1e-6f);
    EXPECT_NEAR(encoded.z, 1.0f, 1e-6f);
}

// ---- Oklab ---------------------------------------------------------------------------

struct OklabReference {
    const char* name;
    float3 linear;
    float3 lab;
};

// Published Oklab coordinates of the sRGB primaries and white.
const OklabReference kOklabReferences[] = {
    {"white", {1, 1, 1}, {1.0f, 0.0f, 0.0f}},
    {"red", {1, 0, 0}, {0.627955f, 0.224863f, 0.125846f}},
    {"green", {0, 1, 0}, {0.866440f, -0.233888f, 0.179498f}},
    {"blue", {0, 0, 1}, {0.452014f, -0.032457f, -0.311528f}},
    {"black", {0, 0, 0}, {0.0f, 0.0f, 0.0f}},
};

TEST(Oklab, MatchesPublishedValues) {
    for (const OklabReference& r : kOklabReferences) {
        SCOPED_TRACE(r.name);
        const float3 lab = oklabFromLinear(r.linear);
        EXPECT_NEAR(lab.x, r.lab.x, 2e-6f);
        EXPECT_NEAR(lab.y, r.lab.y, 2e-6f);
        EXPECT_NEAR(lab.z, r.lab.z, 2e-6f);
        const float3 back = linearFromOklab(r.lab);
        EXPECT_NEAR(back.x, r.linear.x, 1e-5f);
        EXPECT_NEAR(back.y, r.linear.y, 1e-5f);
        EXPECT_NEAR(back.z, r.linear.z, 1e-5f);
    }
}

TEST(Oklab, GreysHaveNoChromaAndLightnessIsTheCubeRoot) {
    for (float v : {0.001f, 0.05f, 0.18f, 0.5f, 2.0f}) {
        const float3 lab = oklabFromLinear({v, v, v});
        EXPECT_NEAR(lab.x, std::cbrt(v), 2e-6f) << v;
        EXPECT_NEAR(lab.y, 0.0f, 1e-6f) << v;
        EXPECT_NEAR(lab.z, 0.0f, 1e-6f) << v;
    }
}

TEST(Oklab, RoundTripsIncludingNegativeLight) {
    // Out-of-gamut colours with negative channels only survive the round trip when the
    // cube root keeps the sign of its argument.
    const float3 colours[] = {{0.5f, 0.3f, 0.2f}, {1.2f, -0.1f, 0.0f}, {-0.05f, 0.6f, 1.3f},
                              {-0.2f, -0.1f, -0.3f}, {4.0f, 2.0f, 0.5f}};
    for (const float3& c : colours) {
        const float3 back = linearFromOklab(oklabFromLinear(c));
        EXPECT_NEAR(back.x, c.x, 1e-5f);
        EXPECT_NEAR(back.y, c.y, 1e-5f);
        EXPECT_NEAR(back.z, c.z, 1e-5f);
    }
    EXPECT_LT(oklabFromLinear({-0.2f, -0.1f, -0.3f}).x, 0.0f);
}

TEST(Oklab, HueIsInDegreesFromZeroTo360) {
    EXPECT_FLOAT_EQ(hueDegrees(1.0f, 0.0f), 0.0f);
    EXPECT_NEAR(hueDegrees(0.0f, 1.0f), 90.0f, 1e-4f);
    EXPECT_NEAR(hueDegrees(-1.0f, 0.0f), 180.0f, 1e-4f);
    EXPECT_NEAR(hueDegrees(0.0f, -1.0f), 270.0f, 1e-4f);
    EXPECT_NEAR(hueDegrees(1.0f, -1.0f), 315.0f, 1e-4f);
    EXPECT_FLOAT_EQ(hueDegrees(0.0f, 0.0f), 0.0f);
    // The red primary sits at the red channel's centre of about 29 degrees.
    const float3 red = oklabFromLinear({1, 0, 0});
    EXPECT_NEAR(hueDegrees(red.y, red.z), 29.2338f, 1e-3f);
}

TEST(Oklab, DegreesAndRadiansUseTheSameConstant) {
    for (float d : {0.0f, 29.0f, 90.0f, 180.0f, 359.0f}) {
        const float r = radiansFromDegrees(d);
        EXPECT_NEAR(hueDegrees(std::cos(r), std::sin(r)), d, 2e-4f) << d;
    }
    EXPECT_FLOAT_EQ(chroma(3.0f, 4.0f), 5.0f);
}

// ---- ramps, luminance, matrices --------------------------------------------------------

TEST(Ramps, SmoothstepClampsAndEases) {
    EXPECT_EQ(smoothstep(-1.0f), 0.0f);
    EXPECT_EQ(smoothstep(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(smoothstep(0.25f), 0.15625f);
    EXPECT_FLOAT_EQ(smoothstep(0.5f), 0.5f);
    EXPECT_EQ(smoothstep(1.0f), 1.0f);
    EXPECT_EQ(smoothstep(7.0f), 1.0f);
    EXPECT_EQ(smoothstep(std::numeric_limits<float>::infinity()), 1.0f);
}

TEST(Ramps, Clamp01MapsNanToZero) {
    EXPECT_EQ(clamp01(-0.5f), 0.0f);
    EXPECT_EQ(clamp01(0.25f), 0.25f);
    EXPECT_EQ(clamp01(1.5f), 1.0f);
    // A zero-width ramp (0/0) must not turn a pixel into NaN.
    EXPECT_EQ(clamp01(std::numeric_limits<float>::quiet_NaN()), 0.0f);
    EXPECT_EQ(smoothstep(std::numeric_limits<float>::quiet_NaN()), 0.0f);
}

TEST(Luminance, UsesRec709Weights) {
    EXPECT_FLOAT_EQ(luminance({1, 0, 0}), 0.2126f);
    EXPECT_FLOAT_EQ(luminance({0, 1, 0}), 0.7152f);
    EXPECT_FLOAT_EQ(luminance({0, 0, 1}), 0.0722f);
    EXPECT_NEAR(luminance({1, 1, 1}), 1.0f, 1e-6f);
}

TEST(Float3, MatrixHoldsColumns) {
    const float3x3 m{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    const float3 r = mul(m, {1, 10, 100});
    EXPECT_FLOAT_EQ(r.x, 1 + 40 + 700);
    EXPECT_FLOAT_EQ(r.y, 2 + 50 + 800);
    EXPECT_FLOAT_EQ(r.z, 3 + 60 + 900);
}

TEST(Float3, ArithmeticAndHelpers) {
    const float3 a{1, -2, 3};
    const float3 b{0.5f, 4, -1};
    const float3 sum = a + b;
    const float3 diff = a - b;
    const float3 prod = a * b;
    const float3 scaled = 2.0f * a;
    EXPECT_EQ(sum.x, 1.5f); EXPECT_EQ(sum.y, 2.0f); EXPECT_EQ(sum.z, 2.0f);
    EXPECT_EQ(diff.x, 0.5f); EXPECT_EQ(diff.y, -6.0f); EXPECT_EQ(diff.z, 4.0f);
    EXPECT_EQ(prod.x, 0.5f); EXPECT_EQ(prod.y, -8.0f); EXPECT_EQ(prod.z, -3.0f);
    EXPECT_EQ(scaled.y, -4.0f);
    const float3 positive = max(a, 0.0f);
    EXPECT_EQ(positive.x, 1.0f); EXPECT_EQ(positive.y, 0.0f); EXPECT_EQ(positive.z, 3.0f);
    EXPECT_EQ(maxComponent(b), 4.0f);
    const float3 mid = lerp(a, b, 0.5f);
    EXPECT_EQ(mid.x, 0.75f); EXPECT_EQ(mid.y, 1.0f); EXPECT_EQ(mid.z, 1.0f);
    EXPECT_EQ(lerp(3.0f, 7.0f, 0.0f), 3.0f);
}

// ---- PCG hash ---------------------------------------------------------------------------

// Independent re-implementation in 64-bit arithmetic, masked to 32 bits at each step.
std::uint32_t referenceHash(std::uint32_t x) {
    constexpr std::uint64_t kMask = 0xFFFFFFFFull;
    const std::uint64_t state = (std::uint64_t{x} * 747796405ull + 2891336453ull) & kMask;
    const std::uint64_t shift = (state >> 28) + 4;
    const std::uint64_t w = (((state >> shift) ^ state) * 277803737ull) & kMask;
    return static_cast<std::uint32_t>((w >> 22) ^ w);
}

TEST(PcgHash, MatchesValuesWorkedByHand) {
    // x = 0: state = 2891336453 = 0xAC564B05, shift = 0xA + 4 = 14,
    //   (state >> 14) ^ state = 0xAC54FA5C, w = that * 277803737 mod 2^32 = 0x07BB2FFC,
    //   (w >> 22) ^ w = 0x07BB2FE2.
    EXPECT_EQ(pcgHash(0u), 0x07BB2FE2u);
    // x = 1: state = 0xD8E8C2BA, shift = 0xD + 4 = 17, xored = 0xD8E8AECE,
    //   w = 0xA8BEE89E, hash = 0xA8BEEA3C.
    EXPECT_EQ(pcgHash(1u), 0xA8BEEA3Cu);
    // x = 2^32 - 1: the product wraps; state = 0x7FC3D350, shift 11, hash = 0xE62A4902.
    EXPECT_EQ(pcgHash(0xFFFFFFFFu), 0xE62A4902u);
}

TEST(PcgHash, MatchesWideArithmeticReference) {
    std::uint32_t x = 12345u;
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(pcgHash(x), referenceHash(x)) << x;
        x = x * 2654435761u + 97u;  // wander over the whole 32-bit range
    }
}

TEST(PcgHash, UniformUsesTheTop24Bits) {
    EXPECT_EQ(hashUniform(0u), 0.0f);
    EXPECT_EQ(hashUniform(0xFFu), 0.0f);
    EXPECT_EQ(hashUniform(0x100u), 0x1p-24f);
    EXPECT_EQ(hashUniform(0x80000000u), 0.5f);
    EXPECT_EQ(hashUniform(0xFFFFFFFFu), 1.0f - 0x1p-24f);
}

}  // namespace
}  // namespace plsh
