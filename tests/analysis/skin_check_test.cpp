#include "engine/analysis/skin_check.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <optional>
#include <vector>

#include "engine/core/color_math.h"

namespace plab::skin {
namespace {

using plsh::float3;

// Linear RGB of an Oklab (L, C, hue in degrees).
float3 linearFromLch(float L, float C, float hueDegrees) {
    const float r = plsh::radiansFromDegrees(hueDegrees);
    return plsh::linearFromOklab({L, C * std::cos(r), C * std::sin(r)});
}

// A skin sample whose output has the given hue and chroma, and whose input had inputChroma.
SkinOutputSample sample(float hueDegrees, float chroma, float inputChroma = 0.06f, float L = 0.6f) {
    return {{L, inputChroma, 0.0f}, linearFromLch(L, chroma, hueDegrees)};
}

std::vector<SkinOutputSample> repeated(const SkinOutputSample& s, std::size_t count) {
    return std::vector<SkinOutputSample>(count, s);
}

TEST(SummarizeSkin, NeedsFiftySamples) {
    for (const std::size_t count : {0u, 1u, 49u}) EXPECT_FALSE(summarizeSkin(repeated(sample(45, 0.06f), count))) << count;
    for (const std::size_t count : {50u, 51u, 400u}) EXPECT_TRUE(summarizeSkin(repeated(sample(45, 0.06f), count))) << count;
}

// The grade kept the skin as it was: hue on the reference, chroma unchanged.
TEST(SummarizeSkin, UnchangedSkinIsInRange) {
    const std::optional<SkinSummary> summary = summarizeSkin(repeated(sample(45, 0.06f, 0.06f), 60));
    ASSERT_TRUE(summary);
    EXPECT_NEAR(summary->hueShift, 0.0f, 1e-3f);
    EXPECT_NEAR(summary->chromaRatio, 1.0f, 1e-4f);
    EXPECT_NEAR(summary->chroma, 0.06f, 1e-5f);
    EXPECT_EQ(summary->clipShare, 0.0f);
    EXPECT_EQ(summary->hueZone, 0);
    EXPECT_EQ(summary->chromaZone, 0);
}

// Offsets from 45 degrees are wrapped into -180..180.
TEST(SummarizeSkin, HueShiftIsWrappedAroundTheReference) {
    struct Case {
        float hue, shift;
    };
    constexpr Case kCases[] = {{52, 7}, {25, -20}, {10, -35}, {220, 175}, {230, -175}, {300, -105}};
    for (const Case& c : kCases) {
        const std::optional<SkinSummary> summary = summarizeSkin(repeated(sample(c.hue, 0.08f), 50));
        ASSERT_TRUE(summary);
        EXPECT_NEAR(summary->hueShift, c.shift, 1e-2f) << c.hue;
    }
}

// With an even number of values the upper middle one counts: 25 samples 3 degrees off and
// 25 samples 10 degrees off give a shift of 10, a visible one.
TEST(SummarizeSkin, TakesTheUpperMedian) {
    std::vector<SkinOutputSample> samples = repeated(sample(55, 0.09f, 0.06f), 25);
    const std::vector<SkinOutputSample> nearer = repeated(sample(48, 0.03f, 0.06f), 25);
    samples.insert(samples.begin(), nearer.begin(), nearer.end());
    const std::optional<SkinSummary> summary = summarizeSkin(samples);
    ASSERT_TRUE(summary);
    EXPECT_NEAR(summary->hueShift, 10.0f, 1e-2f);
    EXPECT_EQ(summary->hueZone, 1);
    EXPECT_NEAR(summary->chromaRatio, 1.5f, 1e-3f);  // 0.09 / 0.06, not 0.03 / 0.06
    EXPECT_NEAR(summary->chroma, 0.09f, 1e-5f);
}

// Grey output has no hue to judge: it counts for chroma and ratio (as 0) only.
TEST(SummarizeSkin, ColourlessSamplesSkipTheHue) {
    const std::optional<SkinSummary> grey = summarizeSkin(repeated({{0.6f, 0.05f, 0.02f}, {0.2f, 0.2f, 0.2f}}, 80));
    ASSERT_TRUE(grey);
    EXPECT_EQ(grey->hueShift, 0.0f);
    EXPECT_LT(grey->chroma, 0.015f);
    EXPECT_EQ(grey->chromaRatio, 0.0f);
    EXPECT_EQ(grey->chromaZone, 2);

    // 30 grey and 20 coloured samples: the hue comes from the coloured ones alone, while
    // the upper medians of chroma and ratio fall among the grey ones.
    std::vector<SkinOutputSample> mixed = repeated({{0.6f, 0.05f, 0.02f}, {0.2f, 0.2f, 0.2f}}, 30);
    const std::vector<SkinOutputSample> coloured = repeated(sample(65, 0.06f), 20);
    mixed.insert(mixed.end(), coloured.begin(), coloured.end());
    const std::optional<SkinSummary> summary = summarizeSkin(mixed);
    ASSERT_TRUE(summary);
    EXPECT_NEAR(summary->hueShift, 20.0f, 1e-2f);
    EXPECT_EQ(summary->hueZone, 2);
    EXPECT_EQ(summary->chromaRatio, 0.0f);
    EXPECT_LT(summary->chroma, 0.015f);
}

// A sample clips when its output luminance reaches 0.98.
TEST(SummarizeSkin, CountsClippedSamples) {
    struct Case {
        std::size_t clipped;
        float luminance;
        float share;
    };
    constexpr Case kCases[] = {{0, 0.99f, 0.0f}, {1, 0.99f, 0.01f}, {2, 1.0f, 0.02f}, {2, 0.975f, 0.0f}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.clipped << " at " << c.luminance);
        std::vector<SkinOutputSample> samples = repeated(sample(45, 0.06f), 100 - c.clipped);
        const float v = c.luminance;  // a grey of exactly this luminance
        for (std::size_t i = 0; i < c.clipped; ++i) samples.push_back({{0.99f, 0.0f, 0.0f}, {v, v, v}});
        const std::optional<SkinSummary> summary = summarizeSkin(samples);
        ASSERT_TRUE(summary);
        EXPECT_FLOAT_EQ(summary->clipShare, c.share);
    }
}

// An input without colour would divide by zero; the ratio stays finite.
TEST(SummarizeSkin, ColourlessInputKeepsTheRatioFinite) {
    const std::optional<SkinSummary> summary = summarizeSkin(repeated(sample(45, 0.05f, 0.0f), 50));
    ASSERT_TRUE(summary);
    EXPECT_TRUE(std::isfinite(summary->chromaRatio));
    EXPECT_NEAR(summary->chromaRatio, 0.05f / 0.0001f, 1.0f);
    EXPECT_EQ(summary->chromaZone, 2);
}

TEST(HueZone, GradesTheDeviation) {
    struct Case {
        float degrees;
        int zone;
    };
    constexpr Case kCases[] = {{0, 0},     {7, 0},     {-7, 0},  {7.5f, 1}, {-7.5f, 1}, {14, 1},
                               {-14, 1},   {14.01f, 2}, {-20, 2}, {180, 2}};
    for (const Case& c : kCases) EXPECT_EQ(hueZone(c.degrees), c.zone) << c.degrees;
}

TEST(ChromaZone, GradesTheRatio) {
    struct Case {
        float ratio;
        int zone;
    };
    constexpr Case kCases[] = {{1, 0},    {0.7f, 0},  {1.4f, 0},  {0.69f, 1}, {1.41f, 1}, {0.5f, 1},
                               {1.7f, 1}, {0.49f, 2}, {1.71f, 2}, {0, 2},     {10, 2}};
    for (const Case& c : kCases) EXPECT_EQ(chromaZone(c.ratio), c.zone) << c.ratio;
}

}  // namespace
}  // namespace plab::skin
