#include <gtest/gtest.h>

#include <cmath>

#include "engine/lut/bake.h"
#include "engine/core/color_math.h"
#include "engine/style/style_format.h"

namespace plab::lut {
namespace {

float maxDifference(const CubeLut& a, const CubeLut& b) {
    float worst = 0;
    for (std::size_t i = 0; i < a.table.size(); ++i) {
        worst = std::max({worst, std::fabs(a.table[i].x - b.table[i].x), std::fabs(a.table[i].y - b.table[i].y),
                          std::fabs(a.table[i].z - b.table[i].z)});
    }
    return worst;
}

// The lattice colour of entry (r, g, b) itself.
CubeLut identityCube(int n) {
    CubeLut lut;
    lut.size = n;
    for (int b = 0; b < n; ++b)
        for (int g = 0; g < n; ++g)
            for (int r = 0; r < n; ++r)
                lut.table.push_back({static_cast<float>(r) / static_cast<float>(n - 1),
                                     static_cast<float>(g) / static_cast<float>(n - 1),
                                     static_cast<float>(b) / static_cast<float>(n - 1)});
    return lut;
}

TEST(BakeStyle, StylesWithoutColourWorkBakeToTheIdentity) {
    style::Style vignetteOnly;
    vignetteOnly.vignette = {-100, 30, 40, 100};
    style::Style shapesOnly;  // hue angles, sizes and balance change nothing by themselves
    shapesOnly.toning.balance = 80;
    shapesOnly.toning.shadowsHue = 200;
    shapesOnly.bloom.size = 90;
    const struct {
        const char* name;
        style::Style style;
        int size;
    } cases[] = {{"default 2", {}, 2}, {"default 33", {}, 33}, {"vignette", vignetteOnly, 9}, {"shapes", shapesOnly, 5}};
    for (const auto& c : cases) {
        const CubeLut baked = bakeStyle(c.style, nullptr, c.size);
        EXPECT_EQ(baked.size, c.size) << c.name;
        EXPECT_TRUE(baked.title.empty());
        EXPECT_LE(maxDifference(baked, identityCube(c.size)), 1e-6f) << c.name;
    }
    const CubeLut corners = bakeStyle({}, nullptr, 2);
    EXPECT_FLOAT_EQ(corners.table.front().x, 0.0f);
    EXPECT_FLOAT_EQ(corners.table.back().z, 1.0f);
}

TEST(BakeStyle, OwnLutAtFullAmountIsResampledAndAtHalfIsMixedInEncodedValues) {
    // A 3-point table that is not linear, so resampling on 5 points shows the trilinear cells.
    CubeLut lut = identityCube(3);
    for (plsh::float3& v : lut.table) v = {v.x * v.x, 1.0f - v.y, 0.5f * v.z};
    style::Style s;
    s.lut = style::StyleLut{"look.cube", 100, ""};

    // With a LUT the whole neutral chain runs. Lattice colours with a zero channel lie on the
    // gamut boundary, and its published approximation (about 1e-3 in Oklab chroma) can pull
    // dark saturated ones in by a few thousandths once encoded.
    constexpr float kChainTolerance = 1e-2f;
    const CubeLut full = bakeStyle(s, &lut, 5);
    const CubeLut lattice = identityCube(5);
    for (std::size_t i = 0; i < full.table.size(); ++i) {
        const plsh::float3 expected = sample(lut, lattice.table[i]);
        EXPECT_NEAR(full.table[i].x, expected.x, kChainTolerance) << i;
        EXPECT_NEAR(full.table[i].y, expected.y, kChainTolerance) << i;
        EXPECT_NEAR(full.table[i].z, expected.z, kChainTolerance) << i;
    }

    s.lut->amount = 50;
    const CubeLut half = bakeStyle(s, &lut, 5);
    for (std::size_t i = 0; i < half.table.size(); ++i) {
        const plsh::float3 in = lattice.table[i];
        const plsh::float3 l = sample(lut, in);
        EXPECT_NEAR(half.table[i].y, in.y + (l.y - in.y) * 0.5f, kChainTolerance) << i;
    }

    s.lut->amount = 0;
    EXPECT_LE(maxDifference(bakeStyle(s, &lut, 5), lattice), 1e-6f) << "amount 0 ignores the LUT";
    s.lut->amount = 100;
    EXPECT_LE(maxDifference(bakeStyle(s, nullptr, 5), lattice), kChainTolerance) << "a LUT that was not found";
}

TEST(BakeStyle, BakedValuesStayInsideTheUnitCube) {
    // A strong grade and a LUT that leaves the unit cube in both directions.
    style::Style s;
    s.contrast = 100;
    s.saturation = 100;
    s.blacks = -100;
    s.highlights = 100;
    s.density = -100;
    s.toning = {30, 100, 200, 100, 0};
    s.hsl[0] = {100, 100, 100};
    s.lut = style::StyleLut{"wild.cube", 100, ""};
    CubeLut wild = identityCube(2);
    for (plsh::float3& v : wild.table) v = {v.x * 3 - 1, 2 - v.y * 4, v.z};
    const CubeLut baked = bakeStyle(s, &wild, 9);
    for (const plsh::float3& v : baked.table) {
        for (float c : {v.x, v.y, v.z}) {
            EXPECT_GE(c, 0.0f);
            EXPECT_LE(c, 1.0f);
        }
    }
}

TEST(BakeStyle, SizeIsBoundedAndTheBakeReadsBack) {
    EXPECT_EQ(bakeStyle({}, nullptr, 1).size, kMinCubeSize);
    EXPECT_EQ(bakeStyle({}, nullptr, 1000).table.size(), 65u * 65u * 65u);
    style::Style s;
    s.contrast = 30;
    const CubeLut baked = bakeStyle(s, nullptr, 4);
    const CubeLoadResult back = parseCube(writeCube(baked));
    ASSERT_TRUE(back.lut) << back.error;
    EXPECT_LE(maxDifference(*back.lut, baked), 6e-7f);  // six decimals plus float rounding
    // Contrast around mid grey darkens a dark grey and keeps black and white.
    EXPECT_LT(baked.table[21].x, 1.0f / 3.0f);
    EXPECT_NEAR(baked.table.back().x, 1.0f, 1e-6f);
    EXPECT_NEAR(baked.table.front().x, 0.0f, 1e-5f);
}

}  // namespace
}  // namespace plab::lut
