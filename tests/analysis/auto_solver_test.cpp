#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <optional>
#include <vector>

#include "engine/analysis/auto_solver.h"
#include "engine/chain/pixel_stages.h"
#include "engine/colorscience/white_balance.h"
#include "engine/core/color_math.h"
#include "tests/analysis/auto_test_scenes.h"

namespace plab::analysis {
namespace {

using namespace plab::analysis::scenes;
using colorscience::Mat3;
using colorscience::Vec3;

const plsh::float3 kRed{0.8f, 0.05f, 0.05f};

// ---- Nothing to go by --------------------------------------------------------------------

TEST(SolveAuto, WithoutSamplesSetsNothing) {
    const std::vector<std::vector<AutoSampleFrame>> inputs = {{}, {{}}, {{}, {}, {}}};
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.size());
        const AutoResult result = solveAuto(input);
        EXPECT_FALSE(result.anySet());
        EXPECT_EQ(result.neutralShare, 0.0);
        EXPECT_EQ(result.exposureStops, 0.0);
    }
}

// Empty frames are dropped before counting, so they do not outvote the frames that saw grey.
TEST(SolveAuto, IgnoresEmptyFrames) {
    const AutoResult result = solveAuto({{}, {}, {}, frameOf({{greyOfLightness(0.5f), 100}})});
    EXPECT_EQ(result[AutoSlot::temperature], 0);
    EXPECT_EQ(result.neutralShare, 1.0);
}

// ---- White balance -----------------------------------------------------------------------

TEST(SolveAuto, UniformGreyNeedsNoWhiteBalance) {
    for (const float L : {0.25f, 0.5f, 0.9f}) {
        SCOPED_TRACE(L);
        const AutoResult result = solveAuto(burstOf(frameOf({{greyOfLightness(L), 64 * 48}})));
        EXPECT_EQ(result[AutoSlot::temperature], 0);
        EXPECT_EQ(result[AutoSlot::tint], 0);
        EXPECT_EQ(result.neutralShare, 1.0);
    }
}

// Frames without grey contribute no estimate; white balance needs estimates from at least
// half of the frames.
TEST(SolveAuto, WhiteBalanceNeedsHalfOfTheFrames) {
    const AutoSampleFrame grey = frameOf({{greyOfLightness(0.6f), 100}});
    const AutoSampleFrame colourful = frameOf({{kRed, 100}});
    struct Case {
        std::vector<AutoSampleFrame> frames;
        bool expectWhiteBalance;
    };
    const Case cases[] = {
        {{grey, colourful}, true},
        {{grey, grey, colourful}, true},
        {{grey, colourful, colourful}, false},
        {{colourful}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames.size());
        const AutoResult result = solveAuto(c.frames);
        EXPECT_EQ(result[AutoSlot::temperature].has_value(), c.expectWhiteBalance);
        EXPECT_EQ(result[AutoSlot::tint].has_value(), c.expectWhiteBalance);
        EXPECT_TRUE(result[AutoSlot::exposure].has_value());
    }
}

// A grey scene under tinted light, made by scaling the channels in linear light. The
// proposal must move the slider of the cast's axis against it (more than the other one)
// and leave the light clearly more neutral; not fully, as it is 0.8 of the full correction.
TEST(SolveAuto, CorrectsAColourCastTowardsNeutral) {
    struct Case {
        const char* name;
        float red, green, blue;
        AutoSlot axis;  // the slider that must carry the correction
        int sign;       // its direction
    };
    constexpr Case kCases[] = {
        {"warm light", 1.25f, 1.0f, 0.75f, AutoSlot::temperature, -1},  // cooled
        {"cool light", 0.8f, 1.0f, 1.2f, AutoSlot::temperature, +1},    // warmed
        {"green light", 0.85f, 1.0f, 0.85f, AutoSlot::tint, +1},        // towards magenta
        {"magenta light", 1.0f, 0.85f, 1.0f, AutoSlot::tint, -1},       // towards green
    };
    const AutoSampleFrame scene = greyRamp(0.3f, 0.85f, 200);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        AutoSampleFrame cast = scene;
        for (AutoSample& s : cast) s.colour = s.colour * plsh::float3{c.red, c.green, c.blue};
        const AutoResult result = solveAuto(burstOf(cast));
        ASSERT_TRUE(result[AutoSlot::temperature] && result[AutoSlot::tint]);
        const int temperature = *result[AutoSlot::temperature];
        const int tint = *result[AutoSlot::tint];
        const AutoSlot other = c.axis == AutoSlot::temperature ? AutoSlot::tint : AutoSlot::temperature;
        EXPECT_GE(*result[c.axis] * c.sign, 20) << temperature << ", " << tint;
        EXPECT_LT(std::abs(*result[other]), std::abs(*result[c.axis])) << temperature << ", " << tint;

        const Vec3 light{c.red, c.green, c.blue};
        const Mat3 proposal =
            colorscience::whiteBalanceMatrix({static_cast<float>(temperature), static_cast<float>(tint)});
        EXPECT_LT(chromaAfter(proposal, light), 0.3 * chromaAfter(Mat3::identity(), light));
        EXPECT_EQ(result[AutoSlot::exposure], 0);  // the brightness was right all along
    }
}

// ---- Exposure ----------------------------------------------------------------------------

TEST(SolveAuto, ExposureBringsTheMedianLightnessIntoRange) {
    struct Case {
        float lightness;
        int exposure;
    };
    constexpr Case kCases[] = {
        {0.3f, 33},   // round(50 * 3 * log2(0.35 / 0.3))
        {0.35f, 0},   // inside 0.35..0.6: left alone
        {0.5f, 0},
        {0.6f, 0},
        {0.7f, -33},  // round(50 * 3 * log2(0.6 / 0.7))
        {0.1f, 75},   // 3 * log2(3.5) = 5.4 stops, capped at 1.5
        {0.96f, -75}, // 3 * log2(0.6 / 0.96) = -2.03 stops, capped at -1.5
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.lightness);
        const AutoResult result = solveAuto(burstOf(frameOf({{greyOfLightness(c.lightness), 100}})));
        EXPECT_EQ(result[AutoSlot::exposure], c.exposure);
        EXPECT_NEAR(result.exposureStops, c.exposure / 50.0, 0.01);
    }
}

TEST(SolveAuto, DarkenedSceneGetsBrighter) {
    AutoSampleFrame scene = greyRamp(0.3f, 0.85f, 200);
    for (AutoSample& s : scene) s.colour = s.colour * 0.1f;
    const AutoResult result = solveAuto(burstOf(scene));
    ASSERT_TRUE(result[AutoSlot::exposure]);
    EXPECT_GT(*result[AutoSlot::exposure], 40);
    EXPECT_GT(result.exposureStops, 0.8);
}

// 60 % of the samples set the median and ask for a lift; the other 40 %, brighter, limit
// it to what keeps them below the clip level, in steps of 0.05 stops.
TEST(SolveAuto, ExposureBacksOffWhileTooMuchWouldClip) {
    struct Case {
        float darkLightness;    // the median
        float brightLuminance;  // of the bright 40 %
        int exposure;
    };
    constexpr Case kCases[] = {
        // +0.667 stops wanted; 0.7 * 2^P <= 0.98 needs P <= 0.485: four steps back, 0.467.
        {0.3f, 0.7f, 23},
        // Already at the clip level: no lift at all.
        {0.3f, 0.975f, 0},
        // 1.5 stops wanted (capped); one step back to 1.45 stops, 72.5, rounded away from 0.
        {0.1f, 0.35f, 73},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.darkLightness << ", " << c.brightLuminance);
        const float v = c.brightLuminance;
        const AutoSampleFrame frame = frameOf({{greyOfLightness(c.darkLightness), 60}, {{v, v, v}, 40}});
        const AutoResult result = solveAuto(burstOf(frame));
        EXPECT_EQ(result[AutoSlot::exposure], c.exposure);
        if (c.exposure == 0) {
            EXPECT_EQ(result.exposureStops, 0.0);
            continue;
        }
        // The chosen lift keeps the bright samples at or below 0.98; one step more clips them.
        EXPECT_LE(v * std::exp2(result.exposureStops), 0.98);
        EXPECT_GT(v * std::exp2(result.exposureStops + 0.05), 0.98);
    }
}

// Darkening never runs into the clipping guard: it only brightens that it backs off.
TEST(SolveAuto, ClippingGuardOnlyLimitsBrightening) {
    const AutoSampleFrame frame = frameOf({{greyOfLightness(0.8f), 90}, {{1.0f, 1.0f, 1.0f}, 10}});
    const AutoResult result = solveAuto(burstOf(frame));
    EXPECT_EQ(result[AutoSlot::exposure], static_cast<int>(std::round(150.0 * std::log2(0.6 / 0.8))));
}

// ---- Tone --------------------------------------------------------------------------------

// Whites above the clip level, out of 100 samples of a well exposed grey scene.
TEST(SolveAuto, HighlightsPullBackClippedWhites) {
    struct Case {
        std::size_t clipped;
        std::optional<int> highlights;
    };
    const Case cases[] = {{0, std::nullopt}, {1, std::nullopt}, {2, -20}, {3, -40}, {10, -50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clipped);
        const AutoSampleFrame frame = frameOf({{greyOfLightness(0.55f), 100 - c.clipped}, {{1, 1, 1}, c.clipped}});
        const AutoResult result = solveAuto(burstOf(frame));
        EXPECT_EQ(result[AutoSlot::exposure], 0);
        EXPECT_EQ(result[AutoSlot::highlights], c.highlights);
    }
}

// Ten dark samples below 90 mid-grey ones: the 1st, 5th and 10th percentiles are the 1st,
// 5th and 10th darkest samples.
TEST(SolveAuto, ShadowsLiftADarkEndWithDetail) {
    struct Case {
        const char* name;
        std::vector<float> dark;  // lightness of the ten dark samples
        std::optional<int> shadows;
    };
    const Case cases[] = {
        // p5 = 0.02: round((0.05 - 0.02) * 600)
        {"graded shadows", {0, 0.005f, 0.01f, 0.015f, 0.02f, 0.025f, 0.03f, 0.035f, 0.04f, 0.045f}, 18},
        // p5 = 0: 0.05 * 600 = 30, the cap
        {"deep shadows", {0, 0, 0, 0, 0, 0, 0.02f, 0.03f, 0.04f, 0.05f}, 30},
        // p10 - p1 = 0.009: a black border without detail, nothing to recover
        {"nearly flat black", {0, 0.001f, 0.002f, 0.003f, 0.004f, 0.005f, 0.006f, 0.007f, 0.008f, 0.009f},
         std::nullopt},
        {"flat black border", std::vector<float>(10, 0.0f), std::nullopt},
        // p5 = 0.06: the shadows are open already
        {"open shadows", {0.04f, 0.05f, 0.055f, 0.058f, 0.06f, 0.07f, 0.08f, 0.09f, 0.1f, 0.11f}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AutoSampleFrame frame = frameOf({{greyOfLightness(0.5f), 90}});
        for (const float L : c.dark) frame.push_back({greyOfLightness(L)});
        const AutoResult result = solveAuto(burstOf(frame));
        EXPECT_EQ(result[AutoSlot::exposure], 0);
        EXPECT_EQ(result[AutoSlot::shadows], c.shadows);
    }
}

// Half the samples at each of two lightnesses: the 5th and 95th percentiles are those two.
TEST(SolveAuto, ContrastForAFlatScene) {
    struct Case {
        float dark, light;
        std::optional<int> contrast;
    };
    const Case cases[] = {
        {0.5f, 0.5f, 25},          // no spread at all: capped at 25
        {0.4f, 0.8f, 10},          // spread 0.4: round((0.5 - 0.4) * 100)
        {0.36f, 0.9f, std::nullopt},  // spread 0.54: enough contrast already
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dark << ".." << c.light);
        const AutoSampleFrame frame = frameOf({{greyOfLightness(c.dark), 51}, {greyOfLightness(c.light), 49}});
        const AutoResult result = solveAuto(burstOf(frame));
        EXPECT_EQ(result[AutoSlot::exposure], 0);
        EXPECT_EQ(result[AutoSlot::contrast], c.contrast);
    }
}

// Tone is judged as the proposal will show the scene: the 1.5-stop lift (2.83 times the
// light) stretches the lightness spread 0.2..0.5 by the cube root, 1.41, to 0.42.
TEST(SolveAuto, ToneIsJudgedAfterTheProposedExposure) {
    const AutoSampleFrame frame = frameOf({{greyOfLightness(0.2f), 51}, {greyOfLightness(0.5f), 49}});
    const AutoResult result = solveAuto(burstOf(frame));
    EXPECT_EQ(result[AutoSlot::exposure], 75);
    EXPECT_EQ(result[AutoSlot::contrast], 8);  // round((0.5 - 0.424) * 100); 20 before the lift
}

// ---- Saturation --------------------------------------------------------------------------

// A colour at `gamutUse` of the largest in-gamut chroma at its hue and lightness.
plsh::float3 colourUsingGamut(float L, float hueDegrees, float gamutUse) {
    const float r = plsh::radiansFromDegrees(hueDegrees);
    const float limit = plsh::oklabGamutIntersection(std::cos(r), std::sin(r), L, 1.0f, L);
    return fromLch(L, gamutUse * limit, hueDegrees);
}

TEST(SolveAuto, SaturationTamesColoursAtTheGamutEdge) {
    using style::HslChannel;
    struct Case {
        const char* name;
        plsh::float3 colour;
        std::size_t count;  // out of 100 samples, the rest grey
        HslChannel channel;
        std::optional<int> saturation;
    };
    const Case cases[] = {
        {"sRGB red", {1, 0, 0}, 10, HslChannel::red, -40},
        {"sRGB green", {0, 1, 0}, 10, HslChannel::green, -40},
        {"sRGB blue", {0, 0, 1}, 10, HslChannel::blue, -40},
        {"sRGB yellow", {1, 1, 0}, 10, HslChannel::yellow, -40},
        {"sRGB cyan", {0, 1, 1}, 10, HslChannel::cyan, -40},
        {"sRGB magenta", {1, 0, 1}, 10, HslChannel::magenta, -40},
        {"95 % of the gamut", colourUsingGamut(0.6f, 60.0f, 0.95f), 10, HslChannel::orange, -27},
        {"hue 10 wraps to red", colourUsingGamut(0.6f, 10.0f, 0.95f), 10, HslChannel::red, -27},
        {"hue 355 is magenta", colourUsingGamut(0.6f, 355.0f, 0.95f), 10, HslChannel::magenta, -27},
        {"hue 300 is purple", colourUsingGamut(0.6f, 300.0f, 0.95f), 10, HslChannel::purple, -27},
        {"80 % of the gamut", colourUsingGamut(0.6f, 30.0f, 0.8f), 10, HslChannel::red, std::nullopt},
        {"2 % of the samples", {1, 0, 0}, 2, HslChannel::red, -40},
        {"1 % of the samples", {1, 0, 0}, 1, HslChannel::red, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AutoSampleFrame frame = frameOf({{greyOfLightness(0.55f), 100 - c.count}, {c.colour, c.count}});
        const AutoResult result = solveAuto(burstOf(frame));
        EXPECT_EQ(result[AutoSlot::exposure], 0);
        for (int k = 0; k < style::kHslChannelCount; ++k) {
            const auto channel = static_cast<HslChannel>(k);
            const std::optional<int> expected = channel == c.channel ? c.saturation : std::nullopt;
            EXPECT_EQ(result[saturationSlot(channel)], expected) << style::hslChannelName(channel);
        }
    }
}

// The medians run over frames: a colour seen in only a few frames of the burst is left alone.
TEST(SolveAuto, ValuesAreMediansOverTheBurst) {
    const AutoSampleFrame plain = frameOf({{greyOfLightness(0.55f), 100}});
    const AutoSampleFrame withRed = frameOf({{greyOfLightness(0.55f), 90}, {{1, 0, 0}, 10}});
    EXPECT_FALSE(solveAuto({withRed, withRed, plain, plain, plain})[saturationSlot(style::HslChannel::red)]);
    EXPECT_EQ(solveAuto({withRed, withRed, withRed, plain, plain})[saturationSlot(style::HslChannel::red)], -40);
}

}  // namespace
}  // namespace plab::analysis
