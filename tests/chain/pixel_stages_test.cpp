#include "engine/chain/pixel_stages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "engine/grade/build_uniforms.h"
#include "engine/core/color_math.h"

namespace plsh {
namespace {

constexpr float2 kFrameSize{640.0f, 480.0f};
constexpr float2 kFrameCentre{320.0f, 240.0f};

// The uniforms of a grade that changes nothing, as a default style produces them.
PipelineUniforms identityUniforms() {
    return plab::pipeline::buildUniforms(plab::style::Style{}, plab::style::SceneCorrection{});
}

// Uniforms whose skin model accepts every colour fully: with a zero inverse covariance
// the skin weight is the mask value (for lightness above 0.2) divided by 0.9, capped at 1.
PipelineUniforms skinUniforms() {
    PipelineUniforms u = identityUniforms();
    u.identity = 0;
    u.skinStrength = 1.0f;
    u.skinHue = 55.0f;
    u.skinChroma = 0.08f;
    return u;
}

// One pixel through the whole chain, at the frame centre where the vignette is neutral.
float3 grade(float3 input, const PipelineUniforms& u, float skinMask = 0.0f, PixelEffects effects = {}) {
    const float3 balanced = stagesThreeFour(input, kFrameCentre, kFrameSize, u);
    return processFromStage4(input, balanced, skinMask, effects, u);
}

struct Lch {
    float L, C, h;
};

Lch lchOf(float3 rgb) {
    const float3 lab = oklabFromLinear(rgb);
    return {lab.x, chroma(lab.y, lab.z), hueDegrees(lab.y, lab.z)};
}

// Signed hue change from `from` to `to`, in -180..180.
float hueChange(float to, float from) {
    const float d = to - from;
    return d - 360.0f * std::floor((d + 180.0f) / 360.0f);
}

float3 greyOfLightness(float L) {
    const float v = L * L * L;
    return {v, v, v};
}

void expectNear(float3 actual, float3 expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

void expectInGamut(float3 c, float tolerance) {
    for (float v : {c.x, c.y, c.z}) {
        EXPECT_GE(v, -tolerance);
        EXPECT_LE(v, 1.0f + tolerance);
    }
}

// In-gamut colours well inside the sRGB boundary.
const float3 kInGamutColours[] = {
    {0.18f, 0.18f, 0.18f}, {0.5f, 0.3f, 0.2f},    {0.05f, 0.1f, 0.3f},   {0.8f, 0.2f, 0.1f},
    {0.9f, 0.9f, 0.9f},    {0.01f, 0.02f, 0.015f}, {0.3f, 0.6f, 0.2f},    {0.4f, 0.25f, 0.6f},
    {0.002f, 0.001f, 0.003f},
};

// ---- the whole chain ----------------------------------------------------------------

TEST(ProcessFromStage4, IdentityUniformsReturnInGamutColoursUnchanged) {
    const PipelineUniforms u = identityUniforms();
    for (const float3& c : kInGamutColours) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << ", " << c.z);
        const float3 out = grade(c, u);
        const float tolerance = 2e-6f + 2e-5f * maxComponent(c);
        expectNear(out, c, tolerance);
    }
}

TEST(ProcessFromStage4, BlackStaysBlack) {
    // The tone curve floors luminance at 1e-6, which comes back as a grey of that level:
    // far below one 8-bit code value.
    const float3 out = grade({0, 0, 0}, skinUniforms(), 1.0f);
    expectNear(out, {0, 0, 0}, 2e-6f);
    EXPECT_LT(srgbEncode(maxComponent(out)) * 255.0f, 0.01f);
}

TEST(ProcessFromStage4, OutOfGamutColoursComeBackInGamutKeepingLightnessAndHue) {
    const float3 colours[] = {
        {1.2f, -0.1f, 0.0f}, {0.1f, 0.9f, -0.2f}, {-0.05f, 0.6f, 1.3f}, {0.9f, -0.05f, 0.8f}};
    const PipelineUniforms u = identityUniforms();
    for (const float3& c : colours) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << ", " << c.z);
        const float3 out = grade(c, u);
        expectInGamut(out, 2e-3f);
        const Lch before = lchOf(c);
        const Lch after = lchOf(out);
        EXPECT_NEAR(after.L, before.L, 1e-4f);
        EXPECT_NEAR(hueChange(after.h, before.h), 0.0f, 0.01f);
        EXPECT_LT(after.C, before.C);
    }
}

TEST(ProcessFromStage4, BoostedChromaRollsOffSoftlyBelowTheBoundary) {
    // An input at a third of the boundary chroma, tripled, ends between the knee at 90 %
    // and the boundary instead of being cut at the boundary.
    PipelineUniforms u = identityUniforms();
    u.identity = 0;
    u.saturationGain = 3.0f;
    const float3 in{0.5f, 0.3f, 0.2f};
    const Lch before = lchOf(in);
    const float3 out = grade(in, u);
    expectInGamut(out, 2e-3f);
    const Lch after = lchOf(out);
    const float r = radiansFromDegrees(after.h);
    const float boundary = oklabGamutIntersection(std::cos(r), std::sin(r), after.L, 1.0f, after.L);
    EXPECT_GT(after.C / boundary, 0.9f);
    EXPECT_LT(after.C / boundary, 1.0f);
    EXPECT_NEAR(hueChange(after.h, before.h), 0.0f, 0.01f);
}

struct ProtectionCase {
    std::string name;
    float skinMask;
    std::function<void(PipelineUniforms&)> grade;
    float hueChange;    // degrees
    float chromaRatio;  // relative to the input
    float lightnessRatio;
    float lightnessChange;
};

TEST(ProcessFromStage4, SkinProtectionLimitsWhatTheGradeDoesToSkin) {
    const auto rotateHue = [](float degrees) {
        return [degrees](PipelineUniforms& u) { std::fill(std::begin(u.hslHue), std::end(u.hslHue), degrees); };
    };
    const auto noProtection = [](PipelineUniforms& u) {
        u.skinProtection = 0.0f;
        std::fill(std::begin(u.hslHue), std::end(u.hslHue), 30.0f);
    };
    const auto farFromSkinModel = [](PipelineUniforms& u) {
        u.skinCenter = {-0.2f, -0.2f};
        u.skinInverseCovariance[0] = 1e4f;
        u.skinInverseCovariance[2] = 1e4f;
        std::fill(std::begin(u.hslHue), std::end(u.hslHue), 30.0f);
    };
    const auto saturation = [](float gain) { return [gain](PipelineUniforms& u) { u.saturationGain = gain; }; };
    const auto lightness = [](float stops) {
        return [stops](PipelineUniforms& u) {
            std::fill(std::begin(u.hslLightness), std::end(u.hslLightness), stops);
        };
    };
    const float halfStop = std::exp2(-0.5f);

    const ProtectionCase cases[] = {
        {"rotation +30 on full skin", 1.0f, rotateHue(30.0f), 8.0f, 1.0f, 1.0f, 0.0f},
        {"rotation -30 on full skin", 1.0f, rotateHue(-30.0f), -8.0f, 1.0f, 1.0f, 0.0f},
        {"rotation +5 is inside the limit", 1.0f, rotateHue(5.0f), 5.0f, 1.0f, 1.0f, 0.0f},
        {"rotation +30 at skin weight 0.5", 0.45f, rotateHue(30.0f), 19.0f, 1.0f, 1.0f, 0.0f},
        {"rotation +30 without a mask", 0.0f, rotateHue(30.0f), 30.0f, 1.0f, 1.0f, 0.0f},
        {"rotation +30 with protection off", 1.0f, noProtection, 30.0f, 1.0f, 1.0f, 0.0f},
        {"rotation +30 far from the skin model", 1.0f, farFromSkinModel, 30.0f, 1.0f, 1.0f, 0.0f},
        {"saturation x2 on full skin", 1.0f, saturation(2.0f), 0.0f, 1.15f, 1.0f, 0.0f},
        {"saturation x0.5 on full skin", 1.0f, saturation(0.5f), 0.0f, 0.85f, 1.0f, 0.0f},
        {"half a stop darker on full skin", 1.0f, lightness(-0.5f), 0.0f, 1.0f, 1.0f, -0.03f},
        {"half a stop darker without a mask", 0.0f, lightness(-0.5f), 0.0f, 1.0f, halfStop, 0.0f},
    };
    const float3 skin{0.6f, 0.3f, 0.15f};
    const Lch before = lchOf(skin);
    for (const ProtectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        PipelineUniforms u = skinUniforms();
        c.grade(u);
        const Lch after = lchOf(grade(skin, u, c.skinMask));
        EXPECT_NEAR(hueChange(after.h, before.h), c.hueChange, 2e-3f);
        EXPECT_NEAR(after.C / before.C, c.chromaRatio, 1e-4f);
        EXPECT_NEAR(after.L, before.L * c.lightnessRatio + c.lightnessChange, 1e-5f);
    }
}

TEST(ProcessFromStage4, SkinToneMovesSkinHuesBeforeProtectionMeasures) {
    // Undertone rotates skin hue; evenness pulls it towards the skin model's hue. Both
    // count as the skin's own colour, so protection keeps them.
    const float3 skin{0.6f, 0.3f, 0.15f};
    const Lch before = lchOf(skin);

    PipelineUniforms undertone = skinUniforms();
    undertone.undertone = 10.0f;
    EXPECT_NEAR(hueChange(lchOf(grade(skin, undertone, 1.0f)).h, before.h), 10.0f, 2e-3f);
    EXPECT_NEAR(hueChange(lchOf(grade(skin, undertone, 0.0f)).h, before.h), 0.0f, 2e-3f);

    PipelineUniforms evenness = skinUniforms();
    evenness.evenness = 0.5f;
    evenness.skinHue = before.h - 20.0f;
    evenness.skinChroma = before.C;
    EXPECT_NEAR(hueChange(lchOf(grade(skin, evenness, 1.0f)).h, before.h), -10.0f, 2e-3f);
}

TEST(ProcessFromStage4, ZonesTreatSkinAndRestSeparately) {
    PipelineUniforms u = skinUniforms();
    u.zonesActive = 1.0f;
    u.restZoneMatrix = {{2, 0, 0}, {0, 2, 0}, {0, 0, 2}};
    u.zoneSaturation = {1.0f, 0.0f};  // skin keeps its chroma, the rest turns grey
    const float3 skin{0.3f, 0.15f, 0.08f};
    const Lch before = lchOf(skin);

    const Lch onSkin = lchOf(grade(skin, u, 1.0f));
    EXPECT_NEAR(onSkin.L, before.L, 1e-5f);
    EXPECT_NEAR(onSkin.C, before.C, 1e-5f);

    const Lch rest = lchOf(grade(skin, u, 0.0f));
    EXPECT_NEAR(rest.C, 0.0f, 1e-5f);
    EXPECT_NEAR(rest.L, oklabFromLinear(skin * 2.0f).x, 1e-5f);
}

TEST(ProcessFromStage4, HighlightRecoveryNeedsTheField) {
    PipelineUniforms u = identityUniforms();
    u.identity = 0;
    u.highlightRecovery = 1.0f;
    const float3 clipped{1.0f, 1.0f, 1.0f};
    const float3 without = grade(clipped, identityUniforms());
    const float3 out = grade(clipped, u, 0.0f, PixelEffects{.recovery = {0.0f, 0.0f, 0.0f}});
    EXPECT_EQ(out.x, without.x);
    EXPECT_EQ(out.y, without.y);
    EXPECT_EQ(out.z, without.z);
}

TEST(ProcessFromStage4, HighlightRecoveryTakesTheSurroundingColour) {
    PipelineUniforms u = identityUniforms();
    u.identity = 0;
    u.highlightRecovery = 1.0f;
    // Bright warm surroundings: red 1.4 and blue 0.6 times their luminance.
    const PixelEffects effects{.recovery = {1.0f, 1.4f, 0.6f}};
    const float3 out = grade({1.0f, 1.0f, 1.0f}, u, 0.0f, effects);
    EXPECT_GT(out.x, out.y);
    EXPECT_GT(out.y, out.z);
    // Fully treated highlights are darkened by 55 % before the tone curve.
    EXPECT_NEAR(luminance(out), 0.45f, 0.01f);
}

TEST(ProcessFromStage4, GlowAddsLightToDarkPixels) {
    PipelineUniforms u = identityUniforms();
    u.identity = 0;
    u.bloomAmount = 1.0f;
    const float3 dark{0.05f, 0.05f, 0.05f};
    expectNear(grade(dark, u, 0.0f, PixelEffects{.bloom = {0.5f, 0.5f, 0.5f}}), {0.55f, 0.55f, 0.55f}, 1e-5f);

    u.bloomAmount = 0.0f;
    u.halationAmount = 1.0f;
    for (int mode : {0, 1}) {
        u.halationMode = mode;
        const float3 out = grade(dark, u, 0.0f, PixelEffects{.halation = {0.5f, 0.5f, 0.5f}});
        const float H = mode == 0 ? 0.9f : (1.0f - std::exp(-1.5f)) * 0.9f;
        expectNear(out, {0.05f + H, 0.05f + 0.5f * H, 0.05f + 0.3f * H}, 1e-4f);
    }
}

TEST(ProcessFromStage4, BlacksLiftOrCrushTheFloor) {
    struct Case {
        float blacks, lightness, expected;
    };
    const Case cases[] = {
        {1.0f, 0.5f, 0.54f},     // lift: 0.92 L + 0.08
        {0.5f, 0.3f, 0.3f * 0.96f + 0.04f},
        {-1.0f, 0.06f, 0.03f},   // crush: 0.06 is half way up the 0.12 ramp
        {-1.0f, 0.5f, 0.5f},     // above the ramp nothing changes
        {0.0f, 0.3f, 0.3f},
    };
    for (const Case& c : cases) {
        PipelineUniforms u = identityUniforms();
        u.identity = 0;
        u.blacks = c.blacks;
        EXPECT_NEAR(lchOf(grade(greyOfLightness(c.lightness), u)).L, c.expected, 2e-5f)
            << "blacks " << c.blacks << " L " << c.lightness;
    }
}

TEST(ProcessFromStage4, DensityDarkensSaturatedColoursOnly) {
    PipelineUniforms u = identityUniforms();
    u.identity = 0;
    u.density = 1.0f;
    const float3 grey{0.2f, 0.2f, 0.2f};
    expectNear(grade(grey, u), grey, 1e-5f);
    const float3 red{0.6f, 0.1f, 0.05f};
    EXPECT_LT(lchOf(grade(red, u)).L, lchOf(red).L - 0.05f);

    u.density = -1.0f;
    const Lch lighter = lchOf(grade(red, u));
    EXPECT_GT(lighter.L, lchOf(red).L);
    EXPECT_LT(lighter.C, lchOf(red).C);
}

TEST(ProcessFromStage4, DensitySparesFoliage) {
    // Same lightness and chroma, hue 105 (foliage) against hue 30: the foliage colour
    // darkens by only 40 % as much.
    PipelineUniforms u = identityUniforms();
    u.identity = 0;
    u.density = 1.0f;
    const auto darkening = [&](float hue) {
        const float r = radiansFromDegrees(hue);
        const float3 in = linearFromOklab({0.7f, 0.1f * std::cos(r), 0.1f * std::sin(r)});
        return 0.7f - lchOf(grade(in, u)).L;
    };
    EXPECT_GT(darkening(30.0f), 0.05f);
    EXPECT_NEAR(darkening(105.0f) / darkening(30.0f), 0.4f, 0.01f);
}

TEST(ProcessFromStage4, SplitToningTintsShadowsAndHighlights) {
    PipelineUniforms u = identityUniforms();
    u.identity = 0;
    u.toning = {0.04f, 0.0f, 0.0f, 0.03f};  // shadows towards +a, highlights towards +b
    const float3 shadowLab = oklabFromLinear(grade(greyOfLightness(0.2f), u));
    EXPECT_NEAR(shadowLab.y, 0.04f, 1e-5f);
    EXPECT_NEAR(shadowLab.z, 0.0f, 1e-5f);
    const float3 highlightLab = oklabFromLinear(grade(greyOfLightness(0.9f), u));
    EXPECT_NEAR(highlightLab.y, 0.0f, 1e-5f);
    EXPECT_NEAR(highlightLab.z, 0.03f, 1e-5f);
    // At the pivot both ramps stand at smoothstep(0.25) = 0.15625; the balance moves it.
    for (float pivot : {0.5f, 0.7f}) {
        u.toningPivot = pivot;
        const float3 lab = oklabFromLinear(grade(greyOfLightness(pivot), u));
        EXPECT_NEAR(lab.y, 0.04f * 0.15625f, 1e-5f) << pivot;
        EXPECT_NEAR(lab.z, 0.03f * 0.15625f, 1e-5f) << pivot;
    }
}

TEST(ProcessFromStage4, DetailAddsCoredSoftLimitedContrast) {
    struct Case {
        float sharpness, texture, fine, band, expectedChange;
    };
    const Case cases[] = {
        {1.0f, 0.0f, 0.003f, 0.0f, 0.0f},                    // below the coring threshold
        {1.0f, 0.0f, 0.1f, 0.0f, 1.5f * 0.096f / 1.96f},     // cored by 0.004, soft limited
        {1.0f, 0.0f, -0.1f, 0.0f, -1.5f * 0.096f / 1.96f},
        {-0.5f, 0.0f, 0.1f, 0.0f, -0.05f},                   // negative: raw detail removed
        {0.0f, 1.0f, 0.0f, 0.1f, 1.2f * 0.096f / 1.96f},
        {1.0f, -1.0f, 0.1f, 0.04f, 1.5f * 0.096f / 1.96f - 0.04f},
        {0.0f, 0.0f, 0.3f, 0.3f, 0.0f},                      // both off: fields ignored
    };
    for (const Case& c : cases) {
        PipelineUniforms u = identityUniforms();
        u.identity = 0;
        u.sharpness = c.sharpness;
        u.textureDetail = c.texture;
        const PixelEffects effects{.detailFine = c.fine, .detailBand = c.band};
        EXPECT_NEAR(lchOf(grade(greyOfLightness(0.5f), u, 0.0f, effects)).L, 0.5f + c.expectedChange, 2e-5f)
            << "sharpness " << c.sharpness << " texture " << c.texture;
    }
}

TEST(ProcessFromStage4, GrainMovesMidTonesOnly) {
    PipelineUniforms u = identityUniforms();
    u.identity = 0;
    u.grainAmount = 0.06f;
    EXPECT_NEAR(lchOf(grade(greyOfLightness(0.5f), u, 0.0f, PixelEffects{.grain = 1.0f})).L, 0.56f, 2e-5f);
    EXPECT_NEAR(lchOf(grade(greyOfLightness(0.5f), u, 0.0f, PixelEffects{.grain = -0.5f})).L, 0.47f, 2e-5f);
    expectNear(grade({1, 1, 1}, u, 0.0f, PixelEffects{.grain = 1.0f}), {1, 1, 1}, 1e-5f);
}

// ---- stagesThreeFour ------------------------------------------------------------------

TEST(StagesThreeFour, AppliesExposureThenWhiteBalanceColumns) {
    PipelineUniforms u = identityUniforms();
    u.exposureGain = 2.0f;
    // Column-major: red input feeds (1, 0.1, 0), green (0, 1, 0), blue (0, 0.2, 0.5).
    u.sceneWhiteBalance = {{1.0f, 0.1f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.2f, 0.5f}};
    const float3 out = stagesThreeFour({0.1f, 0.2f, 0.4f}, kFrameCentre, kFrameSize, u);
    expectNear(out, {0.2f, 0.02f + 0.4f + 0.16f, 0.4f}, 1e-6f);
}

TEST(StagesThreeFour, VignetteReachesItsFullAmountAtTheCorners) {
    struct Case {
        float power, oval;
    };
    const Case shapes[] = {{2.0f, 0.0f}, {2.0f, 1.0f}, {8.0f, 0.0f}, {8.0f, 1.0f}, {5.0f, 0.5f}};
    for (const Case& s : shapes) {
        SCOPED_TRACE(testing::Message() << "power " << s.power << " oval " << s.oval);
        PipelineUniforms u = identityUniforms();
        u.vignetteAmount = -0.6f;
        u.vignettePower = s.power;
        u.vignetteOval = s.oval;
        const float3 grey{0.5f, 0.5f, 0.5f};
        expectNear(stagesThreeFour(grey, kFrameCentre, kFrameSize, u), grey, 1e-6f);
        for (float2 corner : {float2{0, 0}, float2{640, 0}, float2{0, 480}, float2{640, 480}}) {
            expectNear(stagesThreeFour(grey, corner, kFrameSize, u), grey * 0.4f, 1e-5f);
        }
    }
}

TEST(StagesThreeFour, OvalBendsTheVignetteFromCircleToFrameShape) {
    // 640 x 480 frame: half diagonal 400. Ramp from distance 0.4 to the corner, amount -1,
    // so gain = 1 - smoothstep((g - 0.4)/0.6). Oval 0 is a circle through the corners;
    // oval 1 an ellipse with the frame's aspect, radii sqrt(2)*(320, 240); oval 0.5 has
    // radii (426.27, 369.71) and corner distance 0.99245.
    struct Case {
        float oval;
        float2 position;
        float gain;
    };
    const Case cases[] = {
        {0.0f, {520, 240}, 0.925926f},  // 200 px right: g = 0.5
        {0.0f, {320, 440}, 0.925926f},  // 200 px down: same circle
        {1.0f, {560, 240}, 0.878949f},  // 240/(sqrt(2)*320) = 0.5303
        {1.0f, {320, 420}, 0.878949f},  // 180/(sqrt(2)*240): same ellipse
        {0.5f, {520, 240}, 0.959458f},  // g = 0.47275
        {0.5f, {320, 440}, 0.852859f},  // g = 0.54509
    };
    for (const Case& c : cases) {
        PipelineUniforms u = identityUniforms();
        u.vignetteAmount = -1.0f;
        u.vignetteStart = 0.4f;
        u.vignetteOval = c.oval;
        EXPECT_NEAR(stagesThreeFour({1, 1, 1}, c.position, kFrameSize, u).x, c.gain, 2e-6f)
            << "oval " << c.oval << " at " << c.position.x << ", " << c.position.y;
    }
}

TEST(StagesThreeFour, SquarerVignetteReachesFurtherAlongTheEdges) {
    PipelineUniforms u = identityUniforms();
    u.vignetteAmount = -1.0f;
    const float3 white{1, 1, 1};
    const float2 rightEdge{640.0f, 240.0f};
    u.vignettePower = 2.0f;
    const float round = stagesThreeFour(white, rightEdge, kFrameSize, u).x;
    u.vignettePower = 8.0f;
    const float square = stagesThreeFour(white, rightEdge, kFrameSize, u).x;
    EXPECT_LT(square, round);
    EXPECT_LT(round, 1.0f);
}

TEST(StagesThreeFour, ZeroSizeVignetteNeverProducesNan) {
    // Size 0 puts the ramp start at the corner itself: a zero-width ramp.
    PipelineUniforms u = identityUniforms();
    u.vignetteAmount = -1.0f;
    u.vignetteStart = 1.0f;
    const float3 out = stagesThreeFour({0.5f, 0.5f, 0.5f}, {640.0f, 480.0f}, kFrameSize, u);
    EXPECT_TRUE(std::isfinite(out.x));
    const float3 inside = stagesThreeFour({0.5f, 0.5f, 0.5f}, {639.5f, 479.5f}, kFrameSize, u);
    expectNear(inside, {0.5f, 0.5f, 0.5f}, 1e-6f);
}

// ---- tone curve ---------------------------------------------------------------------

TEST(StageTone, IdentityReturnsItsInput) {
    const PipelineUniforms u = identityUniforms();
    for (const float3& c : {float3{0.18f, 0.18f, 0.18f}, float3{0.5f, 0.3f, 0.2f}, float3{4.0f, 2.0f, 1.0f},
                            float3{0.001f, 0.002f, 0.0005f}, float3{1.2f, -0.1f, 0.0f}}) {
        expectNear(stageTone(c, u), c, 2e-6f * std::max(1.0f, maxComponent(c)));
    }
}

TEST(StageTone, ContrastIsAPowerLawAroundMidGrey) {
    PipelineUniforms u = identityUniforms();
    u.contrastGain = 1.5f;
    for (float y : {0.02f, 0.05f, 0.18f, 0.5f, 0.9f}) {
        const float expected = 0.18f * std::pow(y / 0.18f, 1.5f);
        expectNear(stageTone({y, y, y}, u), {expected, expected, expected}, 2e-6f + 2e-6f * expected);
    }
}

TEST(StageTone, ShadowsMoveDeepShadowsAndLeaveMidGrey) {
    PipelineUniforms u = identityUniforms();
    u.shadows = 1.0f;
    EXPECT_GT(stageTone({0.01f, 0.01f, 0.01f}, u).x, 0.015f);
    EXPECT_NEAR(stageTone({0.18f, 0.18f, 0.18f}, u).x, 0.18f, 1e-6f);
    u.shadows = -1.0f;
    EXPECT_LT(stageTone({0.01f, 0.01f, 0.01f}, u).x, 0.007f);
}

TEST(StageTone, GainIsCappedAtEightAndTheRestLiftsAllChannels) {
    // Zero luminance with a flattened curve asks for a huge gain: 8 is applied and the
    // missing light is added equally, so channel differences grow exactly eightfold.
    PipelineUniforms u = identityUniforms();
    u.contrastGain = std::exp2(-0.6f);
    const float3 in{0.02f, -0.02f * 0.2126f / 0.7152f, 0.0f};
    const float3 out = stageTone(in, u);
    EXPECT_NEAR(out.x - out.y, 8.0f * (in.x - in.y), 1e-6f);
    EXPECT_NEAR(out.z - out.y, 8.0f * (in.z - in.y), 1e-6f);
    EXPECT_GT(out.z, 0.0f);
}

TEST(StageTone, NegativeHighlightsCompressAndDesaturate) {
    PipelineUniforms u = identityUniforms();
    u.highlights = -1.0f;
    const float3 out = stageTone({3.0f, 2.0f, 1.0f}, u);
    EXPECT_LT(maxComponent(out), 1.0f);
    EXPECT_LT(out.x - out.z, 0.01f);
    const float3 midGrey = stageTone({0.18f, 0.18f, 0.18f}, u);
    EXPECT_NEAR(midGrey.x, 0.18f, 1e-6f);

    u.highlights = 1.0f;
    EXPECT_GT(stageTone({0.5f, 0.5f, 0.5f}, u).x, 0.6f);
}

// ---- HSL ------------------------------------------------------------------------------

PipelineUniforms hslUniforms() {
    PipelineUniforms u = identityUniforms();
    for (int i = 0; i < 8; ++i) {
        u.hslHue[i] = static_cast<float>(10 * (i + 1));  // red 10, orange 20, ... magenta 80
        u.hslSaturation[i] = 1.0f + 0.1f * static_cast<float>(i + 1);
        u.hslLightness[i] = 0.05f * static_cast<float>(i + 1);
    }
    return u;
}

TEST(StageHsl, GreysAreLeftAlone) {
    const float3 lch{0.5f, 0.014f, 120.0f};
    const float3 out = stageHsl(lch, hslUniforms());
    EXPECT_EQ(out.x, lch.x);
    EXPECT_EQ(out.y, lch.y);
    EXPECT_EQ(out.z, lch.z);
}

TEST(StageHsl, ChannelsBlendBetweenTheirCentres) {
    struct Case {
        float hue;
        float expectedShift;
        int first, next;  // channels weighted by u and 1 - u
        float u;
    };
    const Case cases[] = {
        {142.0f, 40.0f, 3, 4, 1.0f},         // at the green centre: green alone
        {29.0f, 10.0f, 0, 1, 1.0f},          // at the red centre
        {41.0f, 15.0f, 0, 1, 0.5f},          // half way red -> orange
        {28.9f, 10.0f, 7, 0, 0.0f},          // just below red: magenta -> red, red almost alone
        {358.5f, 45.0f, 7, 0, 0.5f},         // half way magenta -> red, across 360
        {328.0f, 80.0f, 7, 0, 1.0f},
    };
    const PipelineUniforms u = hslUniforms();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hue);
        const float3 out = stageHsl({0.5f, 0.1f, c.hue}, u);
        float expectedHue = c.hue + c.expectedShift;
        expectedHue -= 360.0f * std::floor(expectedHue / 360.0f);
        EXPECT_NEAR(out.z, expectedHue, 2e-3f);
        const float saturation = c.u * u.hslSaturation[c.first] + (1 - c.u) * u.hslSaturation[c.next];
        const float stops = c.u * u.hslLightness[c.first] + (1 - c.u) * u.hslLightness[c.next];
        EXPECT_NEAR(out.y, 0.1f * saturation, 1e-5f);
        EXPECT_NEAR(out.x, 0.5f * std::exp2(stops), 1e-5f);
    }
}

TEST(StageHsl, FadesInWithChromaAndWrapsHue) {
    PipelineUniforms u = identityUniforms();
    std::fill(std::begin(u.hslHue), std::end(u.hslHue), 30.0f);
    // Chroma 0.0375 is half way up the fade-in ramp: half the shift.
    EXPECT_NEAR(stageHsl({0.5f, 0.0375f, 100.0f}, u).z, 115.0f, 1e-3f);
    EXPECT_NEAR(stageHsl({0.5f, 0.1f, 350.0f}, u).z, 20.0f, 1e-3f);
    u.hslLightness[2] = 3.0f;
    EXPECT_EQ(stageHsl({0.5f, 0.1f, 110.0f}, u).x, 1.0f);
}

// ---- gamut boundary -----------------------------------------------------------------

TEST(OklabGamut, PrimariesAreTheCuspsOfTheirHues) {
    struct Case {
        const char* name;
        float3 rgb;
    };
    const Case primaries[] = {{"red", {1, 0, 0}}, {"green", {0, 1, 0}}, {"blue", {0, 0, 1}},
                              {"cyan", {0, 1, 1}}, {"magenta", {1, 0, 1}}, {"yellow", {1, 1, 0}}};
    for (const Case& p : primaries) {
        SCOPED_TRACE(p.name);
        const float3 lab = oklabFromLinear(p.rgb);
        const float C = chroma(lab.y, lab.z);
        const float a = lab.y / C;
        const float b = lab.z / C;
        EXPECT_NEAR(oklabMaxSaturation(a, b), C / lab.x, 2e-3f);
        EXPECT_NEAR(oklabGamutIntersection(a, b, lab.x, 1.0f, lab.x), C, 1e-3f);
    }
}

TEST(OklabGamut, IntersectionLandsOnTheBoundary) {
    for (int hue = 0; hue < 360; hue += 5) {
        const float r = radiansFromDegrees(static_cast<float>(hue));
        const float a = std::cos(r);
        const float b = std::sin(r);
        for (float L : {0.05f, 0.2f, 0.4f, 0.6f, 0.8f, 0.95f}) {
            SCOPED_TRACE(testing::Message() << "hue " << hue << " L " << L);
            const float t = oklabGamutIntersection(a, b, L, 1.0f, L);
            ASSERT_GT(t, 0.0f);
            const float3 rgb = linearFromOklab({L, t * a, t * b});
            expectInGamut(rgb, 1e-3f);
            const float lowest = std::min({rgb.x, rgb.y, rgb.z});
            const float highest = maxComponent(rgb);
            EXPECT_LT(std::min(std::abs(lowest), std::abs(highest - 1.0f)), 2e-3f);
        }
    }
}

TEST(OklabGamut, IntersectionAlongASlopedLine) {
    // From mid grey towards a brighter, saturated target: t scales the whole step, so
    // the point L0 + t (L1 - L0), t C1 lies on the boundary.
    const float r = radiansFromDegrees(200.0f);
    const float a = std::cos(r);
    const float b = std::sin(r);
    const float t = oklabGamutIntersection(a, b, 0.9f, 0.3f, 0.5f);
    const float L = 0.5f + t * 0.4f;
    const float3 rgb = linearFromOklab({L, t * 0.3f * a, t * 0.3f * b});
    expectInGamut(rgb, 1e-3f);
    EXPECT_LT(std::min(std::abs(std::min({rgb.x, rgb.y, rgb.z})), std::abs(maxComponent(rgb) - 1.0f)), 2e-3f);
}

}  // namespace
}  // namespace plsh
