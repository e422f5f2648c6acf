/*
 * Checks that buildUniforms turns a Style and a SceneCorrection, both made of slider values, into
 * the numbers the pixel stages work with. The tests run from a neutral grade through single
 * sliders and hue shifts to the zone matrices, and end with the identity and LUT-only flags. Most
 * cases start from a default Style and change just the settings under test, so a wrong result
 * points at one mapping. Matrices are compared with ones built here from the colour science
 * functions. The tests share no mutable state and can run in any order.
 */
#include "engine/grade/build_uniforms.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include <string>

#include "engine/chain/pixel_stages.h"
#include "engine/colorscience/mat3.h"
#include "engine/colorscience/shader_matrix.h"
#include "engine/colorscience/white_balance.h"

namespace plab::pipeline {
namespace {

using colorscience::Mat3;
using plsh::PipelineUniforms;
using style::HslChannel;
using style::SceneCorrection;
using style::Style;

// The shader matrix is held as three columns, while Mat3 is indexed as row, then column.
// Converting first lets the tests compare cells and multiply with Mat3 arithmetic.
Mat3 toMat3(const plsh::float3x3& f) {
    const plsh::float3 cols[3] = {f.c0, f.c1, f.c2};
    Mat3 m;
    for (int c = 0; c < 3; ++c) {
        // Column c supplies cell c of each row: x goes to row 0, y to row 1 and z to row 2.
        // Swapping the indices would transpose the matrix, which the identity cases would not
        // notice because the identity is symmetric.
        m.m[0][c] = cols[c].x;
        m.m[1][c] = cols[c].y;
        m.m[2][c] = cols[c].z;
    }
    return m;
}

// Compares cell by cell with an absolute tolerance and goes on after a mismatch, so a failure
// shows each wrong cell with its row and column.
void expectMatrixNear(const plsh::float3x3& actual, const Mat3& expected, double tolerance) {
    const Mat3 a = toMat3(actual);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(a.m[r][c], expected.m[r][c], tolerance) << "row " << r << " col " << c;
}

// Builds the expected matrix from slider values on the scene's scale. Callers checking a zone must
// halve the zone's sliders themselves. The casts are needed because a double cannot be narrowed to
// float inside braces.
Mat3 whiteBalance(double temperature, double tint) {
    return colorscience::whiteBalanceMatrix({static_cast<float>(temperature), static_cast<float>(tint)});
}

// Glow radii and grain size come out of buildUniforms as fractions of the frame width. Multiplying
// by this width lets the table state them in pixels: a bloom radius of 80 pixels is stored as 80 /
// 1920, about 0.0417.
constexpr float kWidth = 1920.0f;

// ---- Default grade -------------------------------------------------------------------

// A default style without scene correction is a grade that changes nothing: flagged as the
// identity (so the renderer copies the frame), and neutral even where the chain runs anyway.
// The values behind it are checked one slider at a time in SlidersMapToRenderingQuantities.
TEST(BuildUniforms, DefaultStyleIsANeutralGrade) {
    // Both arguments are defaults, so this also pins the default values themselves: a new slider
    // whose default is not neutral would fail here.
    const PipelineUniforms u = buildUniforms(Style{}, SceneCorrection{});
    EXPECT_EQ(u.identity, 1);
    EXPECT_EQ(u.lutAmount, 0.0f);
    EXPECT_EQ(u.zonesActive, 0.0f);
    const plsh::float2 size{640.0f, 480.0f};
    const plsh::float3 colours[] = {{0.0f, 0.0f, 0.0f}, {0.18f, 0.18f, 0.18f}, {1.0f, 1.0f, 1.0f}, {0.5f, 0.3f, 0.2f},
                                    {0.05f, 0.1f, 0.3f}, {0.3f, 0.6f, 0.2f}};
    // The colours are run through the real pixel functions and not just compared as uniforms, so a
    // neutral-looking uniform that still shifts a pixel is caught.
    for (const plsh::float3& c : colours) {
        // At the centre and in a corner: no vignette either.
        for (const plsh::float2 position : {plsh::float2{320.0f, 240.0f}, plsh::float2{0.5f, 0.5f}}) {
            const plsh::float3 balanced = plsh::stagesThreeFour(c, position, size, u);
            const plsh::float3 out = plsh::processFromStage4(c, balanced, 0.0f, plsh::PixelEffects{}, u);
            // The allowed error grows with the brightest channel, and the fixed part keeps black
            // from needing an exact match. For white it is 2.2e-5, for black 2e-6.
            const float tolerance = 2e-6f + 2e-5f * std::max({c.x, c.y, c.z});
            EXPECT_NEAR(out.x, c.x, tolerance) << c.x << ", " << c.y << ", " << c.z;
            EXPECT_NEAR(out.y, c.y, tolerance) << c.x << ", " << c.y << ", " << c.z;
            EXPECT_NEAR(out.z, c.z, tolerance) << c.x << ", " << c.y << ", " << c.z;
            // Greys get a tighter check between channels. At white each channel may drift by
            // 2.2e-5, so two of them could differ by 4.4e-5 and still pass above; here
            // neighbouring channels may differ by 1e-6 at most, which rules out a faint tint.
            if (c.x == c.y && c.y == c.z) {
                EXPECT_NEAR(out.x, out.y, 1e-6f) << "a grey stays grey";
                EXPECT_NEAR(out.y, out.z, 1e-6f) << "a grey stays grey";
            }
        }
    }
}

TEST(BuildUniforms, SkinModelMembersStartAtZero) {
    // applySkinModel fills these later; until then the renderer must see no skin model.
    Style style;
    // The skin sliders and the scene correction are moved on purpose, so the zeros below show that
    // buildUniforms leaves these members alone even when there is skin work to do.
    style.zones.skin.temperature = 40;
    style.skinTone.evenness = 80;
    const PipelineUniforms u = buildUniforms(style, SceneCorrection{20, 30, -10});
    for (float v : u.skinInverseCovariance) EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(u.skinStrength, 0.0f);
    EXPECT_EQ(u.skinCenter.x, 0.0f);
    EXPECT_EQ(u.skinCenter.y, 0.0f);
    EXPECT_EQ(u.skinHue, 0.0f);
    EXPECT_EQ(u.skinChroma, 0.0f);
}

// ---- Slider mappings -----------------------------------------------------------------

struct MappingCase {
    // Printed when the row fails. It is the way to find the row, since all of them run in one
    // test.
    const char* name;
    // Moves the setting under test on fresh defaults. A plain function pointer is enough because
    // the lambdas capture nothing.
    void (*set)(Style&, SceneCorrection&);
    // Picks the one value to check. Rows about sizes multiply by kWidth here, so their expected
    // value is in pixels.
    float (*get)(const PipelineUniforms&);
    float expected;
};

// Most rows test an end of the slider's range, and pairs of rows pin the shape of the curve.
// Exposure follows 2^(value / 50), so 50 gives 2 and -100 gives 0.25. Contrast follows 2^(0.6 *
// value / 100). The toning pivot fits 0.5 + 0.2 * balance / 100, giving 0.7 at 100 and 0.4 at -50.
// Indices matter too: glowRadius.x belongs to bloom and .y to halation, and zoneSaturation.x to
// skin and .y to the rest.
TEST(BuildUniforms, SlidersMapToRenderingQuantities) {
    const MappingCase cases[] = {
        {"exposure +50 is one stop", [](Style&, SceneCorrection& s) { s.exposure = 50; },
         [](const PipelineUniforms& u) { return u.exposureGain; }, 2.0f},
        {"exposure -100 is two stops down", [](Style&, SceneCorrection& s) { s.exposure = -100; },
         [](const PipelineUniforms& u) { return u.exposureGain; }, 0.25f},
        {"contrast 100", [](Style& st, SceneCorrection&) { st.contrast = 100; },
         [](const PipelineUniforms& u) { return u.contrastGain; }, 1.5157166f},  // 2^0.6
        {"contrast -50", [](Style& st, SceneCorrection&) { st.contrast = -50; },
         [](const PipelineUniforms& u) { return u.contrastGain; }, 0.8122524f},  // 2^-0.3
        {"highlights", [](Style& st, SceneCorrection&) { st.highlights = -40; },
         [](const PipelineUniforms& u) { return u.highlights; }, -0.4f},
        {"shadows", [](Style& st, SceneCorrection&) { st.shadows = 25; },
         [](const PipelineUniforms& u) { return u.shadows; }, 0.25f},
        {"blacks", [](Style& st, SceneCorrection&) { st.blacks = -100; },
         [](const PipelineUniforms& u) { return u.blacks; }, -1.0f},
        {"saturation -100 removes colour", [](Style& st, SceneCorrection&) { st.saturation = -100; },
         [](const PipelineUniforms& u) { return u.saturationGain; }, 0.0f},
        {"density", [](Style& st, SceneCorrection&) { st.density = 30; },
         [](const PipelineUniforms& u) { return u.density; }, 0.3f},
        {"toning balance 100", [](Style& st, SceneCorrection&) { st.toning.balance = 100; },
         [](const PipelineUniforms& u) { return u.toningPivot; }, 0.7f},
        {"toning balance -50", [](Style& st, SceneCorrection&) { st.toning.balance = -50; },
         [](const PipelineUniforms& u) { return u.toningPivot; }, 0.4f},
        {"vignette amount", [](Style& st, SceneCorrection&) { st.vignette.amount = -100; },
         [](const PipelineUniforms& u) { return u.vignetteAmount; }, -0.6f},
        {"vignette size 100", [](Style& st, SceneCorrection&) { st.vignette.size = 100; },
         [](const PipelineUniforms& u) { return u.vignetteStart; }, 0.4f},
        {"vignette size 0", [](Style& st, SceneCorrection&) { st.vignette.size = 0; },
         [](const PipelineUniforms& u) { return u.vignetteStart; }, 1.0f},
        {"vignette round 0", [](Style& st, SceneCorrection&) { st.vignette.round = 0; },
         [](const PipelineUniforms& u) { return u.vignettePower; }, 8.0f},
        {"vignette oval", [](Style& st, SceneCorrection&) { st.vignette.oval = 100; },
         [](const PipelineUniforms& u) { return u.vignetteOval; }, 1.0f},
        {"bloom amount", [](Style& st, SceneCorrection&) { st.bloom.amount = 60; },
         [](const PipelineUniforms& u) { return u.bloomAmount; }, 0.6f},
        {"bloom size 0", [](Style& st, SceneCorrection&) { st.bloom.size = 0; },
         [](const PipelineUniforms& u) { return u.glowRadius.x * kWidth; }, 10.0f},
        {"bloom size 100", [](Style& st, SceneCorrection&) { st.bloom.size = 100; },
         [](const PipelineUniforms& u) { return u.glowRadius.x * kWidth; }, 80.0f},
        {"halation amount", [](Style& st, SceneCorrection&) { st.halation.amount = 20; },
         [](const PipelineUniforms& u) { return u.halationAmount; }, 0.2f},
        {"halation size 100", [](Style& st, SceneCorrection&) { st.halation.size = 100; },
         [](const PipelineUniforms& u) { return u.glowRadius.y * kWidth; }, 48.0f},
        {"halation mode", [](Style& st, SceneCorrection&) { st.halation.mode = 1; },
         [](const PipelineUniforms& u) { return static_cast<float>(u.halationMode); }, 1.0f},
        {"grain amount", [](Style& st, SceneCorrection&) { st.grain.amount = 100; },
         [](const PipelineUniforms& u) { return u.grainAmount; }, 0.06f},
        {"grain size 0", [](Style& st, SceneCorrection&) { st.grain.size = 0; },
         [](const PipelineUniforms& u) { return u.grainSize * kWidth; }, 1.0f},
        {"grain size 100", [](Style& st, SceneCorrection&) { st.grain.size = 100; },
         [](const PipelineUniforms& u) { return u.grainSize * kWidth; }, 4.0f},
        {"stream grain size 50", [](Style& st, SceneCorrection&) { st.grain.forStream = true; },
         [](const PipelineUniforms& u) { return u.grainSize * kWidth; }, 3.25f},
        {"stream grain size 100",
         [](Style& st, SceneCorrection&) {
             // With the flag alone, the row above expects 3.25 pixels at the default size. At size
             // 100 the stream and ordinary grain meet at 4 pixels, so the flag changes the lower
             // part of the range and not its top.
             st.grain.forStream = true;
             st.grain.size = 100;
         },
         [](const PipelineUniforms& u) { return u.grainSize * kWidth; }, 4.0f},
        {"stream grain period", [](Style& st, SceneCorrection&) { st.grain.forStream = true; },
         [](const PipelineUniforms& u) { return u.grainPeriod; }, 3.0f},
        {"skin protection off", [](Style& st, SceneCorrection&) { st.skinProtection = false; },
         [](const PipelineUniforms& u) { return u.skinProtection; }, 0.0f},
        {"no skin protection, no mask edge",
         [](Style& st, SceneCorrection&) {
             // With protection on, a transition of 100 gives an edge of 0.02, as the next row
             // shows. The 0 expected here therefore comes from the switch, which must win over the
             // slider.
             st.skinProtection = false;
             st.skinProtectionTransition = 100;
         },
         [](const PipelineUniforms& u) { return u.skinProtectionEdge; }, 0.0f},
        {"mask edge 100", [](Style& st, SceneCorrection&) { st.skinProtectionTransition = 100; },
         [](const PipelineUniforms& u) { return u.skinProtectionEdge; }, 0.02f},
        {"skin saturation", [](Style& st, SceneCorrection&) { st.zones.skin.saturation = 100; },
         [](const PipelineUniforms& u) { return u.zoneSaturation.x; }, 1.5f},
        {"rest saturation", [](Style& st, SceneCorrection&) { st.zones.rest.saturation = -100; },
         [](const PipelineUniforms& u) { return u.zoneSaturation.y; }, 0.5f},
        {"undertone", [](Style& st, SceneCorrection&) { st.skinTone.undertone = -100; },
         [](const PipelineUniforms& u) { return u.undertone; }, -14.0f},
        {"evenness", [](Style& st, SceneCorrection&) { st.skinTone.evenness = 100; },
         [](const PipelineUniforms& u) { return u.evenness; }, 0.75f},
        {"clean", [](Style& st, SceneCorrection&) { st.skinTone.clean = 50; },
         [](const PipelineUniforms& u) { return u.clean; }, 0.5f},
        {"highlight recovery", [](Style& st, SceneCorrection&) { st.highlightRecovery = 100; },
         [](const PipelineUniforms& u) { return u.highlightRecovery; }, 1.0f},
        {"sharpness", [](Style& st, SceneCorrection&) { st.sharpness = -100; },
         [](const PipelineUniforms& u) { return u.sharpness; }, -1.0f},
        {"texture detail", [](Style& st, SceneCorrection&) { st.textureDetail = 70; },
         [](const PipelineUniforms& u) { return u.textureDetail; }, 0.7f},
        {"lut amount", [](Style& st, SceneCorrection&) { st.lut = style::StyleLut{"look.cube", 40, ""}; },
         [](const PipelineUniforms& u) { return u.lutAmount; }, 0.4f},
        {"hsl saturation", [](Style& st, SceneCorrection&) { st.hslOf(HslChannel::green).s = -100; },
         [](const PipelineUniforms& u) { return u.hslSaturation[3]; }, 0.0f},
        {"hsl lightness is half a stop", [](Style& st, SceneCorrection&) { st.hslOf(HslChannel::magenta).l = 100; },
         [](const PipelineUniforms& u) { return u.hslLightness[7]; }, 0.5f},
        {"hsl hue", [](Style& st, SceneCorrection&) { st.hslOf(HslChannel::cyan).h = 100; },
         [](const PipelineUniforms& u) { return u.hslHue[4]; }, 34.5f},
    };
    // Each row gets its own Style and SceneCorrection, so a setting moved by one row cannot leak
    // into the next.
    for (const MappingCase& c : cases) {
        Style style;
        SceneCorrection scene;
        c.set(style, scene);
        // The tolerance is absolute. Near 80 neighbouring floats are about 7.6e-6 apart, so the
        // bloom row at size 100 has to come back as exactly 80; a change in the order of the
        // arithmetic may be enough to fail it.
        EXPECT_NEAR(c.get(buildUniforms(style, scene)), c.expected, 1e-6) << c.name;
    }
}

// The four numbers are two offsets: x and y for the shadows, z and w for the highlights. Each is
// amount / 100 * 0.04 along the hue's angle, with the cosine first and the sine second. Hue 90 at
// amount 100 gives (0, 0.04), and hue 180 at amount 50 gives (-0.02, 0).
TEST(BuildUniforms, ToningTintsFollowTheirHues) {
    Style style;
    style.toning.shadowsHue = 90;
    style.toning.shadowsAmount = 100;
    style.toning.highlightsHue = 180;
    style.toning.highlightsAmount = 50;
    const plsh::float4 t = buildUniforms(style, SceneCorrection{}).toning;
    EXPECT_NEAR(t.x, 0.0, 1e-7);
    EXPECT_NEAR(t.y, 0.04, 1e-7);
    EXPECT_NEAR(t.z, -0.02, 1e-7);
    EXPECT_NEAR(t.w, 0.0, 1e-7);

    // The amount stays at 100. At 225 degrees both parts are negative and equal, about -0.0283,
    // which catches a swapped sign or an angle taken in the wrong unit that the axis-aligned hues
    // might miss.
    style.toning.shadowsHue = 225;
    const plsh::float4 diagonal = buildUniforms(style, SceneCorrection{}).toning;
    EXPECT_NEAR(diagonal.x, -0.04 / std::sqrt(2.0), 1e-7);
    EXPECT_NEAR(diagonal.y, -0.04 / std::sqrt(2.0), 1e-7);
}

// ---- HSL hue shifts ------------------------------------------------------------------

TEST(HslHueShift, MovesHalfWayTowardsTheNeighbour) {
    // The expected shift is half the gap to the neighbouring centre, scaled by value / 100. The
    // gaps differ by side, so the two directions need separate rows. Red at 100 moves (53 - 29) /
    // 2 = 12 degrees, while red at -100 moves half of 61 across the wrap, -30.5. Red at -20 takes
    // a fifth of that, -6.1.
    struct Case {
        HslChannel channel;
        int value;
        float degrees;
    };
    // Centres 29, 53, 110, 142, 195, 264, 294, 328 degrees; the circle wraps between
    // magenta and red (61 degrees apart either way).
    const Case cases[] = {
        {HslChannel::red, 100, 12.0f},       {HslChannel::red, -100, -30.5f},    {HslChannel::magenta, 100, 30.5f},
        {HslChannel::magenta, -100, -17.0f}, {HslChannel::blue, 0, 0.0f},       {HslChannel::orange, 100, 28.5f},
        {HslChannel::orange, -100, -12.0f},  {HslChannel::yellow, 100, 16.0f},  {HslChannel::yellow, -100, -28.5f},
        {HslChannel::green, 100, 26.5f},     {HslChannel::green, -100, -16.0f}, {HslChannel::cyan, 100, 34.5f},
        {HslChannel::cyan, -100, -26.5f},    {HslChannel::blue, 100, 15.0f},    {HslChannel::blue, -100, -34.5f},
        {HslChannel::purple, 100, 17.0f},    {HslChannel::purple, -100, -15.0f}, {HslChannel::red, 50, 6.0f},
        {HslChannel::red, -20, -6.1f},       {HslChannel::red, 1, 0.12f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(hslHueShiftDegrees(c.channel, c.value), c.degrees, 1e-5)
            << style::hslChannelName(c.channel) << " " << c.value;
}

// ---- Zone matrices and the shield ----------------------------------------------------

TEST(BuildUniforms, SceneWhiteBalanceUsesTheFullSliders) {
    // SceneCorrection lists exposure, temperature and tint in that order. The scene's sliders go
    // into the matrix unscaled, unlike the zones' sliders in the next test.
    const PipelineUniforms u = buildUniforms(Style{}, SceneCorrection{0, 70, -30});
    expectMatrixNear(u.sceneWhiteBalance, whiteBalance(70, -30), 1e-7);
}

// A zone matrix is a white balance made from half the temperature and half the tint, multiplied by
// 2^(exposure / 100). A zone's exposure of 100 is thus one stop, where the scene's slider reaches
// one stop at 50.
TEST(BuildUniforms, ZonesUseHalfSlidersAndTheirExposure) {
    Style style;
    style.zones.rest = {100, 0, 0, 0};  // exposure only: one stop
    style.zones.skin = {-100, 0, 0, 0};
    PipelineUniforms u = buildUniforms(style, SceneCorrection{});
    expectMatrixNear(u.restZoneMatrix, Mat3::identity() * 2.0, 1e-6);
    expectMatrixNear(u.skinZoneMatrix, Mat3::identity() * 0.5, 1e-6);

    style.zones.rest = {50, 80, -40, 0};
    // Exposure is combined with colour for the rest zone: 50 gives a factor of 2^0.5, and 80 and
    // -40 are halved to 40 and -20. The skin zone has no exposure, so its matrix is the plain
    // balance of -30 and 10.
    style.zones.skin = {0, -60, 20, 0};
    u = buildUniforms(style, SceneCorrection{});
    expectMatrixNear(u.restZoneMatrix, whiteBalance(40, -20) * std::sqrt(2.0), 1e-6);
    expectMatrixNear(u.skinZoneMatrix, whiteBalance(-30, 10), 1e-6);
}

// At shield 0 the scene correction must not reach the skin matrix, however strong it is. With no
// zone slider moved either, zonesActive stays 0.
TEST(BuildUniforms, ShieldOffLeavesTheSkinZoneAlone) {
    Style style;
    style.skinTone.shield = 0;
    PipelineUniforms u = buildUniforms(style, SceneCorrection{0, 80, 40});
    expectMatrixNear(u.skinZoneMatrix, Mat3::identity(), 1e-7);
    EXPECT_EQ(u.zonesActive, 0.0f);

    // The shield is still 0, so the zone's own temperature alone switches the zones on. It is
    // halved to 25, and the scene's 80 and 40 leave no trace in the matrix.
    style.zones.skin.temperature = 50;
    u = buildUniforms(style, SceneCorrection{0, 80, 40});
    expectMatrixNear(u.skinZoneMatrix, whiteBalance(25, 0), 1e-6);
    EXPECT_EQ(u.zonesActive, 1.0f);
}

TEST(BuildUniforms, FullShieldUndoesTheSceneBalanceOnSkin) {
    // On skin the renderer applies the scene balance, then the skin-zone matrix; at shield
    // 100 the product must be the skin zone's own correction alone.
    Style style;
    style.skinTone.shield = 100;
    style.zones.skin = {20, 40, -30, 0};
    const PipelineUniforms u = buildUniforms(style, SceneCorrection{0, 90, 60});
    EXPECT_EQ(u.zonesActive, 1.0f);
    // The right-hand factor acts on the colour first, so this order mirrors the renderer's. For
    // the product to reduce to the skin correction, the inverse of the scene balance has to sit on
    // the right inside skinZoneMatrix; matrix products do not commute in general.
    const Mat3 onSkin = toMat3(u.skinZoneMatrix) * toMat3(u.sceneWhiteBalance);
    // The zone's 40 and -30 are halved to 20 and -15, and its exposure of 20 gives a factor of
    // 2^0.2, about 1.149.
    const Mat3 skinOnly = whiteBalance(20, -15) * std::exp2(0.2);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(onSkin.m[r][c], skinOnly.m[r][c], 2e-6) << r << ", " << c;
}

TEST(BuildUniforms, PartialShieldBlendsTowardsTheInverse) {
    Style style;
    style.skinTone.shield = 50;
    const PipelineUniforms u = buildUniforms(style, SceneCorrection{0, -70, 0});
    const Mat3 identity = Mat3::identity();
    // The shield blends the matrices cell by cell between the identity and the inverse, here half
    // of each. It does not invert a scene balance of half the strength, which would give a
    // different matrix.
    const Mat3 halfUndo = identity + (colorscience::inverse(whiteBalance(-70, 0)) - identity) * 0.5;
    expectMatrixNear(u.skinZoneMatrix, halfUndo, 1e-6);
    // Half the correction taken back: white on skin ends between neutral and the scene's.
    const colorscience::Vec3 white = toMat3(u.skinZoneMatrix) * toMat3(u.sceneWhiteBalance) * colorscience::Vec3{1, 1, 1};
    // Multiplying the blend by the scene balance gives half the identity plus half the scene
    // balance, so white lands midway between neutral and the scene's white. A temperature of -70
    // raises the third channel above 1, hence the two strict bounds.
    const colorscience::Vec3 sceneWhite = whiteBalance(-70, 0) * colorscience::Vec3{1, 1, 1};
    EXPECT_GT(white[2], 1.0);
    EXPECT_LT(white[2], sceneWhite[2]);
}

// The style has no zone sliders moved, so zonesActive depends on the shield and the scene alone.
// It takes a shield above 0 together with a temperature or tint other than 0.
TEST(BuildUniforms, ShieldNeedsASceneCorrection) {
    struct Case {
        const char* name;
        SceneCorrection scene;
        int shield;
        float zonesActive;
    };
    // The active rows use small values, down to a temperature of 1 with a shield of 1, so a
    // threshold or rounding that swallowed weak corrections would show up.
    const Case cases[] = {
        {"neutral scene", {0, 0, 0}, 100, 0.0f},
        {"exposure does not count", {60, 0, 0}, 100, 0.0f},
        {"tint alone", {0, 0, -5}, 30, 1.0f},
        {"temperature alone", {0, 1, 0}, 1, 1.0f},
        {"shield zero", {0, 50, 50}, 0, 0.0f},
    };
    for (const Case& c : cases) {
        Style style;
        style.skinTone.shield = c.shield;
        const PipelineUniforms u = buildUniforms(style, c.scene);
        EXPECT_EQ(u.zonesActive, c.zonesActive) << c.name;
        // The inactive rows must also hold the identity, so the flag and the matrix agree. The
        // active rows have no common expected matrix; the shield tests above cover that.
        if (c.zonesActive == 0.0f) expectMatrixNear(u.skinZoneMatrix, Mat3::identity(), 1e-7);
    }
}

// ---- Identity test -------------------------------------------------------------------

struct IdentityCase {
    // Besides labelling failures, the name selects the row "lut" in the test below. Renaming that
    // row would make it expect lutOnly 0 and fail.
    const char* name;
    void (*set)(Style&, SceneCorrection&);
};

// Each row moves one setting by a single step, 1 or -1, so the test also shows that there is no
// dead zone around neutral. A new setting that changes the picture needs a row here, or a grade
// using it could be skipped as an identity. The hue row uses the last channel to catch a loop that
// stops early.
TEST(IsIdentity, EveryRenderedSettingBreaksIt) {
    const IdentityCase cases[] = {
        {"scene exposure", [](Style&, SceneCorrection& s) { s.exposure = 1; }},
        {"scene temperature", [](Style&, SceneCorrection& s) { s.temperature = -1; }},
        {"scene tint", [](Style&, SceneCorrection& s) { s.tint = 1; }},
        {"contrast", [](Style& st, SceneCorrection&) { st.contrast = 1; }},
        {"highlights", [](Style& st, SceneCorrection&) { st.highlights = -1; }},
        {"shadows", [](Style& st, SceneCorrection&) { st.shadows = 1; }},
        {"blacks", [](Style& st, SceneCorrection&) { st.blacks = 1; }},
        {"saturation", [](Style& st, SceneCorrection&) { st.saturation = 1; }},
        {"density", [](Style& st, SceneCorrection&) { st.density = 1; }},
        {"shadow toning", [](Style& st, SceneCorrection&) { st.toning.shadowsAmount = 1; }},
        {"highlight toning", [](Style& st, SceneCorrection&) { st.toning.highlightsAmount = 1; }},
        {"vignette", [](Style& st, SceneCorrection&) { st.vignette.amount = -1; }},
        {"bloom", [](Style& st, SceneCorrection&) { st.bloom.amount = 1; }},
        {"halation", [](Style& st, SceneCorrection&) { st.halation.amount = 1; }},
        {"grain", [](Style& st, SceneCorrection&) { st.grain.amount = 1; }},
        {"skin exposure", [](Style& st, SceneCorrection&) { st.zones.skin.exposure = 1; }},
        {"skin saturation", [](Style& st, SceneCorrection&) { st.zones.skin.saturation = 1; }},
        {"rest temperature", [](Style& st, SceneCorrection&) { st.zones.rest.temperature = 1; }},
        {"rest tint", [](Style& st, SceneCorrection&) { st.zones.rest.tint = -1; }},
        {"undertone", [](Style& st, SceneCorrection&) { st.skinTone.undertone = 1; }},
        {"evenness", [](Style& st, SceneCorrection&) { st.skinTone.evenness = 1; }},
        {"clean", [](Style& st, SceneCorrection&) { st.skinTone.clean = 1; }},
        {"highlight recovery", [](Style& st, SceneCorrection&) { st.highlightRecovery = 1; }},
        {"sharpness", [](Style& st, SceneCorrection&) { st.sharpness = -1; }},
        {"texture detail", [](Style& st, SceneCorrection&) { st.textureDetail = 1; }},
        {"hsl hue of the last channel", [](Style& st, SceneCorrection&) { st.hslOf(HslChannel::magenta).h = 1; }},
        {"hsl saturation", [](Style& st, SceneCorrection&) { st.hslOf(HslChannel::red).s = -1; }},
        {"hsl lightness", [](Style& st, SceneCorrection&) { st.hslOf(HslChannel::blue).l = 1; }},
        {"lut", [](Style& st, SceneCorrection&) { st.lut = style::StyleLut{"look.cube", 1, ""}; }},
    };
    for (const IdentityCase& c : cases) {
        Style style;
        SceneCorrection scene;
        c.set(style, scene);
        EXPECT_FALSE(isIdentity(style, scene)) << c.name;
        EXPECT_EQ(buildUniforms(style, scene).identity, 0) << c.name;
        // With a LUT beside it, only a neutral chain lets the LUT act alone.
        const bool lutCase = std::string(c.name) == "lut";
        // lutOnly asks for a LUT with an amount above 0 and an otherwise neutral chain. It is
        // therefore 1 for the LUT row alone, where identity is 0 because the LUT still changes the
        // picture.
        EXPECT_EQ(buildUniforms(style, scene).lutOnly, lutCase ? 1 : 0) << c.name;
        // A LUT is now added to the other rows and replaces the one in the LUT row, raising its
        // amount from 1 to 60. The answers must not change: one moved slider is enough to need the
        // whole chain.
        style.lut = style::StyleLut{"look.cube", 60, ""};
        EXPECT_EQ(buildUniforms(style, scene).lutOnly, lutCase ? 1 : 0) << c.name << " with a LUT";
    }
}

// The opposite of the test above: these settings may sit far from their defaults while the result
// is still an identity. Shapes, sizes and hues have no effect while the amount they belong to is
// 0, and a LUT at amount 0 counts as none.
TEST(IsIdentity, ShapesAnglesAndUnrenderedSettingsDoNotCount) {
    const IdentityCase cases[] = {
        {"default", [](Style&, SceneCorrection&) {}},
        {"toning balance", [](Style& st, SceneCorrection&) { st.toning.balance = 100; }},
        {"toning hues", [](Style& st, SceneCorrection&) { st.toning.shadowsHue = st.toning.highlightsHue = 200; }},
        {"vignette shape",
         [](Style& st, SceneCorrection&) {
             // The vignette's amount is left at its default of no effect, so its shape has nothing
             // to act on.
             st.vignette.size = 10;
             st.vignette.round = 0;
             st.vignette.oval = 100;
         }},
        {"glow and grain sizes",
         [](Style& st, SceneCorrection&) {
             st.bloom.size = 100;
             st.halation.size = 100;
             st.halation.mode = 1;
             st.grain.size = 0;
             st.grain.forStream = true;
         }},
        {"shield", [](Style& st, SceneCorrection&) { st.skinTone.shield = 100; }},
        {"skin protection",
         [](Style& st, SceneCorrection&) {
             // Protection only tempers other adjustments, and none is made here, so turning it off
             // leaves the frame as it was.
             st.skinProtection = false;
             st.skinProtectionTransition = 0;
         }},
        {"makeup", [](Style& st, SceneCorrection&) { st.makeup = style::StyleMakeup{true, {}, {}, 50, 50, 50, 50, 50, 50, 50}; }},
        {"cinema", [](Style& st, SceneCorrection&) { st.cinema = style::StyleCinema{true, 10, 90}; }},
        {"texture", [](Style& st, SceneCorrection&) { st.texture = style::StyleTexture{}; }},
        {"lut at amount 0", [](Style& st, SceneCorrection&) { st.lut = style::StyleLut{"look.cube", 0, ""}; }},
    };
    for (const IdentityCase& c : cases) {
        Style style;
        SceneCorrection scene;
        c.set(style, scene);
        EXPECT_TRUE(isIdentity(style, scene)) << c.name;
        // The flag in the uniforms has to agree with isIdentity, in this test and in the one
        // above, because callers may consult either.
        EXPECT_EQ(buildUniforms(style, scene).identity, 1) << c.name;
        // An identity is not reported as LUT-only as well, not even for the row that names a LUT
        // at amount 0.
        EXPECT_EQ(buildUniforms(style, scene).lutOnly, 0) << c.name;
    }
}

}  // namespace
}  // namespace plab::pipeline
