#include <gtest/gtest.h>

#include <cstddef>

#include "engine/analysis/auto_solver.h"
#include "engine/core/color_math.h"
#include "tests/analysis/auto_test_scenes.h"

namespace plab::analysis {
namespace {

using namespace plab::analysis::scenes;
using colorscience::Mat3;

// Far from neutral at every threshold: the grey search must ignore it.
const plsh::float3 kRed{0.8f, 0.05f, 0.05f};

TEST(EstimateIlluminant, EmptyFrameHasNoEstimate) {
    const IlluminantEstimate estimate = estimateIlluminant({});
    EXPECT_FALSE(estimate.illuminant);
    EXPECT_EQ(estimate.neutralShare, 0.0);
}

// Under 3 % near-neutral samples at the first threshold: no grey to go by.
TEST(EstimateIlluminant, NeedsThreePercentNeutralSamples) {
    struct Case {
        std::size_t neutral;
        bool expectEstimate;
    };
    for (const Case c : {Case{0, false}, Case{2, false}, Case{3, true}, Case{50, true}}) {
        SCOPED_TRACE(c.neutral);
        const AutoSampleFrame frame = frameOf({{kRed, 100 - c.neutral}, {greyOfLightness(0.6f), c.neutral}});
        const IlluminantEstimate estimate = estimateIlluminant(frame);
        EXPECT_EQ(estimate.illuminant.has_value(), c.expectEstimate);
        EXPECT_DOUBLE_EQ(estimate.neutralShare, static_cast<double>(c.neutral) / 100.0);
    }
}

// Neutral candidates must be neither near black nor near white, where a camera's colour
// is least trustworthy.
TEST(EstimateIlluminant, IgnoresGreysOutsideTheLightnessWindow) {
    for (const float L : {0.1f, 0.19f, 0.96f, 1.0f}) {
        SCOPED_TRACE(L);
        const IlluminantEstimate estimate = estimateIlluminant(frameOf({{greyOfLightness(L), 100}}));
        EXPECT_FALSE(estimate.illuminant);
        EXPECT_EQ(estimate.neutralShare, 0.0);
    }
}

// The estimate is the light's colour at luminance 1, whatever the brightness of the grey.
TEST(EstimateIlluminant, ReportsTheLightsColourAtUnitLuminance) {
    for (const float scale : {0.1f, 0.3f, 0.6f}) {
        SCOPED_TRACE(scale);
        const AutoSampleFrame frame = frameOf({{{1.1f * scale, scale, 0.9f * scale}, 100}});
        const IlluminantEstimate estimate = estimateIlluminant(frame);
        ASSERT_TRUE(estimate.illuminant);
        const double y = 0.2126 * 1.1 + 0.7152 + 0.0722 * 0.9;
        EXPECT_NEAR((*estimate.illuminant)[0], 1.1 / y, 1e-5);
        EXPECT_NEAR((*estimate.illuminant)[1], 1.0 / y, 1e-5);
        EXPECT_NEAR((*estimate.illuminant)[2], 0.9 / y, 1e-5);
        EXPECT_EQ(estimate.neutralShare, 1.0);
    }
}

// A pale but clearly coloured wall passes the loosest neutral test in the shade, yet
// brought to a common brightness it is too colourful to be a lit grey.
TEST(EstimateIlluminant, RejectsAColouredSurfaceAsTheLight) {
    struct Case {
        float chroma;
        bool expectEstimate;
    };
    for (const Case c : {Case{0.04f, true}, Case{0.07f, false}}) {
        SCOPED_TRACE(c.chroma);
        const AutoSampleFrame frame = frameOf({{fromLch(0.5f, c.chroma, 250.0f), 100}});
        EXPECT_EQ(estimateIlluminant(frame).illuminant.has_value(), c.expectEstimate);
    }
}

// Near-neutral samples tinted in opposite directions, and one bright grey (with under 100
// candidates the bright mean is the single brightest one): together they average to about
// grey, but the tighter passes judge each sample and find only the grey one.
TEST(EstimateIlluminant, TighterPassesThatFindTooLittle) {
    struct Case {
        const char* name;
        float chroma;  // of every tinted candidate
        bool expectEstimate;
    };
    constexpr Case kCases[] = {
        // Found at 0.08, too few at 0.06: the first pass's estimate stands.
        {"between 0.06 and 0.08", 0.07f, true},
        // Found at 0.08 and 0.06, too few at 0.04: the last pass must confirm.
        {"between 0.04 and 0.06", 0.05f, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const AutoSampleFrame frame = frameOf({{kRed, 91},
                                               {fromLch(0.7f, c.chroma, 100.0f), 4},
                                               {fromLch(0.7f, c.chroma, 280.0f), 4},
                                               {greyOfLightness(0.9f), 1}});
        const IlluminantEstimate estimate = estimateIlluminant(frame);
        EXPECT_EQ(estimate.illuminant.has_value(), c.expectEstimate);
        // The share is that of the last pass: the grey sample alone.
        EXPECT_DOUBLE_EQ(estimate.neutralShare, 0.01);
        if (estimate.illuminant) {
            EXPECT_LT(chromaAfter(Mat3::identity(), *estimate.illuminant), 0.02);
        }
    }
}

// A few tinted pixels among many grey ones barely move the estimate: the trimmed mean drops
// them, and they are not among the brightest.
TEST(EstimateIlluminant, OutliersAmongTheGreysBarelyCount) {
    const AutoSampleFrame frame = frameOf({{greyOfLightness(0.7f), 90}, {fromLch(0.5f, 0.07f, 140.0f), 10}});
    const IlluminantEstimate estimate = estimateIlluminant(frame);
    ASSERT_TRUE(estimate.illuminant);
    EXPECT_LT(chromaAfter(Mat3::identity(), *estimate.illuminant), 0.002);
}

// The estimate is half the trimmed mean and half the mean of the brightest fiftieth. Among
// 100 candidates the two brightest are warm: the trimmed mean drops them, the bright mean
// is made of them alone.
TEST(EstimateIlluminant, AveragesTheTrimmedAndTheBrightMeans) {
    const plsh::float3 warm = fromLch(0.9f, 0.03f, 60.0f);
    const AutoSampleFrame frame = frameOf({{greyOfLightness(0.5f), 98}, {warm, 2}});
    const IlluminantEstimate estimate = estimateIlluminant(frame);
    ASSERT_TRUE(estimate.illuminant);
    const double y = 0.2126 * warm.x + 0.7152 * warm.y + 0.0722 * warm.z;
    EXPECT_NEAR((*estimate.illuminant)[0], (1.0 + warm.x / y) / 2, 1e-5);
    EXPECT_NEAR((*estimate.illuminant)[1], (1.0 + warm.y / y) / 2, 1e-5);
    EXPECT_NEAR((*estimate.illuminant)[2], (1.0 + warm.z / y) / 2, 1e-5);
}

}  // namespace
}  // namespace plab::analysis
