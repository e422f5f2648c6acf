#include "engine/makeup/makeup_shading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "engine/core/color_math.h"
#include "engine/makeup/makeup_pass.h"
#include "engine/makeup/makeup_shape.h"
#include "tests/support/synthetic_face.h"

namespace plsh {
namespace {

using plab::face::MakeupSettings;
using plab::face::fixtures::syntheticFace;
using plab::face::fixtures::SyntheticFaceOptions;

MakeupShape shapeOf(const MakeupSettings& settings, const SyntheticFaceOptions& options = {}) {
    return plab::face::makeMakeupShape(syntheticFace(options), settings);
}

MakeupSettings only(float MakeupSettings::*amount, float value = 1.0f) {
    MakeupSettings s;
    s.lipColor = {0.75f, 0.2f, 0.3f};
    s.blushColor = {0.9f, 0.45f, 0.45f};
    s.feather = 0.5f;
    s.wingLift = 0.5f;
    s.wingWidth = 0.5f;
    s.*amount = value;
    return s;
}

MakeupSettings fullMakeup() {
    MakeupSettings s = only(&MakeupSettings::lipstick, 0.8f);
    s.blush = 0.5f;
    s.brows = 0.6f;
    s.eyeliner = 0.7f;
    s.lashes = 0.5f;
    s.wingLength = 0.5f;
    s.contouring = 0.4f;
    return s;
}

float2 offset(float2 p, float dx, float dy) { return {p.x + dx, p.y + dy}; }

bool bitIdentical(float3 a, float3 b) { return std::memcmp(&a, &b, 3 * sizeof(float)) == 0; }

float3 colourOf(float L, float a, float b) { return linearFromOklab({L, a, b}); }

// ---- lip coverage --------------------------------------------------------------------

TEST(LipsMask, SoftEdgeAroundTheOuterLipCurve) {
    const MakeupShape shape = shapeOf(only(&MakeupSettings::lipstick));
    const float w = shape.lipFeather;
    ASSERT_GT(w, 4.0f);
    // Curve point 15 is lip landmark 5, the bottom centre: away from the corners and the top.
    const float2 bottom = shape.outerLip[15];
    const float2 top = shape.outerLip[45];  // the top centre of the upper lip
    const float2 corner = shape.outerLip[0];  // the image-left mouth corner

    struct Case {
        const char* name;
        float2 position;
        std::function<void(float)> check;
    };
    const Case cases[] = {
        {"on the curve", bottom, [](float c) { EXPECT_NEAR(c, 0.15625f, 1e-4f); }},
        {"1.5 feather widths inside", offset(bottom, 0, -1.5f * w - 0.3f), [](float c) { EXPECT_FLOAT_EQ(c, 1.0f); }},
        {"half a width outside", offset(bottom, 0, 0.5f * w + 0.05f), [](float c) { EXPECT_EQ(c, 0.0f); }},
        {"half way in", offset(bottom, 0, -0.5f * w), [](float c) { EXPECT_NEAR(c, 0.5f, 1e-3f); }},
        {"on the curve at the top centre", top, [](float c) { EXPECT_NEAR(c, 0.15625f, 1e-4f); }},
        // The edge is up to 1.6 times wider at the corners and the top of the upper lip, so
        // it reaches further out there than at the bottom.
        {"half a width outside the top centre", offset(top, 0, -0.5f * w), [](float c) { EXPECT_GT(c, 0.01f); }},
        {"half a width outside a corner", offset(corner, -0.5f * w, 0), [](float c) { EXPECT_NEAR(c, smoothstep(0.3f / 3.2f), 1e-4f); }},
        {"outside the lip box", {320.0f, 100.0f}, [](float c) { EXPECT_EQ(c, 0.0f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(lipsMask(c.position, shape));
    }
}

TEST(LipsMask, AnOpenMouthIsCutOut) {
    struct Case {
        const char* name;
        float opening;
        float expected;
    };
    const Case cases[] = {
        {"closed mouth: full lipstick", 0.0f, 1.0f},
        {"open mouth: none inside the opening", 6.0f, 0.0f},
    };
    const float2 mouthCentre{320.0f, 300.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MakeupShape shape = shapeOf(only(&MakeupSettings::lipstick), {.mouthOpening = c.opening});
        EXPECT_NEAR(lipsMask(mouthCentre, shape), c.expected, 1e-4f);
    }
}

TEST(LipsMask, NothingWithoutOpacityOrACurve) {
    MakeupShape shape = shapeOf(only(&MakeupSettings::lipstick));
    const float2 inside{320.0f, 305.0f};
    ASSERT_GT(lipsMask(inside, shape), 0.9f);
    MakeupShape transparent = shape;
    transparent.lipOpacity = 0.0f;
    EXPECT_EQ(lipsMask(inside, transparent), 0.0f);
    MakeupShape corrupt = shape;
    corrupt.outerLipCount = 1000;  // read only up to the capacity
    EXPECT_GT(lipsMask(inside, corrupt), 0.0f);
    EXPECT_EQ(lipsMask(inside, MakeupShape{}), 0.0f);
}

// ---- eyeliner and lash coverage ----------------------------------------------------------

TEST(LinerMasks, LinerBandAndLashBandAlongTheLid) {
    MakeupSettings settings = only(&MakeupSettings::eyeliner);
    settings.lashes = 1.0f;
    const MakeupShape shape = shapeOf(settings);
    const float m = shape.linerSoftness;
    const float2* liner = shape.linerCurves[0];
    // Curve point 9 is s = 0.6 along the liner, past the fade-in. The lid is tilted about
    // 12 degrees there, so vertical offsets below carry a small margin.
    const float2 lid = liner[9];
    const float r = (shape.linerInnerWidth + (shape.linerWidth - shape.linerInnerWidth) * 0.6f) * 2.0f;
    const float lashOnTheLine = 0.5f * (1.0f - smoothstep((m - shape.lashLength) / (2.0f * m)));

    struct Case {
        const char* name;
        float2 position;
        bool rightSide;
        std::function<void(LinerCoverage)> check;
    };
    const Case cases[] = {
        {"inner end of the liner", liner[0], false, [](LinerCoverage c) {
             EXPECT_EQ(c.liner, 0.0f);
             EXPECT_EQ(c.lash, 0.0f);
         }},
        {"on the lid line", lid, false, [&](LinerCoverage c) {
             EXPECT_NEAR(c.lash, lashOnTheLine, 1e-5f);
             EXPECT_GT(c.liner, 0.3f);
         }},
        {"inside the liner band", offset(lid, 0, -0.2f * r), false, [](LinerCoverage c) { EXPECT_GT(c.liner, 0.5f); }},
        {"above the liner band", offset(lid, 0, -(0.7f * r + std::fmax(0.6f * r, m) + 0.3f)), false,
         [](LinerCoverage c) { EXPECT_EQ(c.liner, 0.0f); }},
        {"below the lid", offset(lid, 0, m + 0.3f), false, [](LinerCoverage c) {
             EXPECT_EQ(c.liner, 0.0f);
             EXPECT_EQ(c.lash, 0.0f);
         }},
        {"above the lashes' reach", offset(lid, 0, -(shape.lashLength + m + 0.3f)), false,
         [](LinerCoverage c) { EXPECT_EQ(c.lash, 0.0f); }},
        {"without a wing the outer end tapers away", liner[15], false, [](LinerCoverage c) { EXPECT_EQ(c.liner, 0.0f); }},
        {"the other eye's side", lid, true, [](LinerCoverage c) {
             EXPECT_EQ(c.liner, 0.0f);
             EXPECT_EQ(c.lash, 0.0f);
         }},
        {"the mirrored point on the other eye", {640.0f - lid.x, lid.y}, true,
         [&](LinerCoverage c) { EXPECT_NEAR(c.lash, lashOnTheLine, 1e-4f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(linerMasks(c.position, shape, c.rightSide));
    }
}

TEST(LinerMasks, TheWingCarriesTheLinerOutToItsTip) {
    MakeupSettings settings = only(&MakeupSettings::eyeliner);
    const MakeupShape plain = shapeOf(settings);
    settings.wingLength = 0.5f;
    const MakeupShape winged = shapeOf(settings);
    ASSERT_EQ(winged.wingAmount, 1.0f);

    const float2 midWing = winged.wingCurves[0][3];
    EXPECT_FLOAT_EQ(linerMasks(midWing, winged, false).liner, 1.0f);
    EXPECT_LT(linerMasks(midWing, plain, false).liner, 0.5f);
    const float2 tip = winged.wingCurves[0][6];
    const float2 beyond = offset(tip, 3.0f * winged.wingVector[0].x / std::hypot(winged.wingVector[0].x, winged.wingVector[0].y),
                                 3.0f * winged.wingVector[0].y / std::hypot(winged.wingVector[0].x, winged.wingVector[0].y));
    EXPECT_EQ(linerMasks(beyond, winged, false).liner, 0.0f);
}

// ---- applying the makeup -----------------------------------------------------------------

TEST(ApplyMakeup, TheAllZeroShapeDrawsNothing) {
    const MakeupShape none{};
    const float3 colours[] = {{0.2f, 0.3f, 0.4f}, {0, 0, 0}, {1.5f, -0.1f, 0.3f}, {0.9f, 0.9f, 0.9f}};
    for (float y = 0.5f; y < 480.0f; y += 23.0f) {
        for (float x = 0.5f; x < 640.0f; x += 37.0f) {
            for (const float3 c : colours) {
                ASSERT_TRUE(bitIdentical(applyMakeup(c, {x, y}, none, 1.0f, 1.0f), c)) << x << ", " << y;
            }
        }
    }
}

TEST(ApplyMakeup, APixelOutsideEveryBoxComesBackBitIdentical) {
    const MakeupShape shape = shapeOf(fullMakeup());
    const float4 region = makeupRegionBox(shape);
    // An out-of-gamut colour shows that not even the gamut step runs.
    const float3 colours[] = {{0.3f, 0.2f, 0.15f}, {1.5f, -0.1f, 0.3f}};
    for (const float2 p : {float2{5.5f, 5.5f}, float2{634.5f, 474.5f}, float2{320.5f, 40.5f}, float2{100.5f, 240.5f}}) {
        SCOPED_TRACE(::testing::Message() << p.x << ", " << p.y);
        EXPECT_FALSE(insideMakeupRegion(region, p));
        for (const float3 c : colours) EXPECT_TRUE(bitIdentical(applyMakeup(c, p, shape, 1.0f, 1.0f), c));
    }
}

TEST(ApplyMakeup, FullLipstickMovesChromaMostAndLightnessLittle) {
    MakeupSettings settings = only(&MakeupSettings::lipstick);
    settings.feather = 0.0f;
    const MakeupShape shape = shapeOf(settings);
    const float2 insideLips{320.0f, 300.0f};
    ASSERT_FLOAT_EQ(lipsMask(insideLips, shape), 1.0f);

    const float3 before{0.55f, 0.03f, 0.02f};
    const float3 after = oklabFromLinear(applyMakeup(colourOf(before.x, before.y, before.z), insideLips, shape, 0, 0));
    const float3 lip = shape.lipColor;
    EXPECT_NEAR(after.y, before.y + 0.92f * (lip.y - before.y), 2e-4f);
    EXPECT_NEAR(after.z, before.z + 0.92f * (lip.z - before.z), 2e-4f);
    EXPECT_NEAR(after.x, before.x + 0.276f * (lip.x - before.x), 2e-4f);
}

TEST(ApplyMakeup, OutOfGamutResultsKeepLightnessAndHue) {
    MakeupSettings settings = only(&MakeupSettings::lipstick);
    settings.feather = 0.0f;
    MakeupShape shape = shapeOf(settings);
    shape.lipColor = {0.6f, 0.3f, 0.1f};  // far more chroma than sRGB holds at this lightness
    const float2 insideLips{320.0f, 305.0f};
    ASSERT_FLOAT_EQ(lipsMask(insideLips, shape), 1.0f);

    // What the lipstick asks for before the gamut step, from a neutral grey at L 0.55.
    const float m = 0.92f;
    const float3 wanted{0.55f + 0.3f * m * (0.6f - 0.55f), m * 0.3f, m * 0.1f};
    const float3 result = applyMakeup(colourOf(0.55f, 0, 0), insideLips, shape, 0, 0);
    const float3 lab = oklabFromLinear(result);
    EXPECT_NEAR(lab.x, wanted.x, 1e-4f);
    EXPECT_NEAR(std::atan2(lab.z, lab.y), std::atan2(wanted.z, wanted.y), 1e-3f);
    EXPECT_LT(chroma(lab.y, lab.z), chroma(wanted.y, wanted.z) - 0.05f);
    // On the boundary: inside the cube, touching one of its faces.
    for (const float v : {result.x, result.y, result.z}) {
        EXPECT_GE(v, -1e-3f);
        EXPECT_LE(v, 1.0f + 1e-3f);
    }
    const float low = std::fmin(result.x, std::fmin(result.y, result.z));
    const float high = std::fmax(result.x, std::fmax(result.y, result.z));
    EXPECT_TRUE(std::abs(low) < 1e-3f || std::abs(high - 1.0f) < 1e-3f) << low << " .. " << high;

    // Brighter than white stays brighter than white, but neutral.
    const float3 white = applyMakeup({3.0f, 3.0f, 3.0f}, insideLips, shape, 0, 0);
    EXPECT_GT(oklabFromLinear(white).x, 1.0f);
    EXPECT_NEAR(white.x, white.y, 1e-4f);
    EXPECT_NEAR(white.y, white.z, 1e-4f);
}

TEST(ApplyMakeup, BrowsAndLashesDarkenOnlyHairDetail) {
    MakeupSettings lashes = only(&MakeupSettings::lashes);
    const MakeupShape lashShape = shapeOf(lashes);
    struct Case {
        const char* name;
        MakeupShape shape;
        float2 position;
        float hair;
        float factor;  // what L, a and b are multiplied by
    };
    // Inside the image-left brow, several pixels from its edges.
    const float2 brow{277.0f, 178.0f};
    // On the lid line, where the lash coverage is one half.
    const float2 lid = lashShape.linerCurves[0][9];
    const Case cases[] = {
        {"brow, no hair detail", shapeOf(only(&MakeupSettings::brows)), brow, 0.0f, 1.0f},
        {"brow, half hair detail", shapeOf(only(&MakeupSettings::brows)), brow, 0.5f, 1.0f - 0.175f},
        {"brow, hair", shapeOf(only(&MakeupSettings::brows)), brow, 1.0f, 1.0f - 0.35f},
        {"lashes, no hair detail", lashShape, lid, 0.0f, 1.0f},
        {"lashes, hair", lashShape, lid, 1.0f, 1.0f - 0.3f * 0.5f},
    };
    const float3 skin{0.6f, 0.04f, 0.05f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float3 lab = oklabFromLinear(applyMakeup(colourOf(skin.x, skin.y, skin.z), c.position, c.shape, c.hair, 0));
        EXPECT_NEAR(lab.x, skin.x * c.factor, 1e-5f);
        EXPECT_NEAR(lab.y, skin.y * c.factor, 1e-5f);
        EXPECT_NEAR(lab.z, skin.z * c.factor, 1e-5f);
    }
}

TEST(ApplyMakeup, ContourDarkensOnlyWhereThereIsSkin) {
    const MakeupShape shape = shapeOf(only(&MakeupSettings::contouring));
    const float2 cheek = shape.contourStrokes[0][0].a;
    const float3 skin = colourOf(0.65f, 0.04f, 0.05f);
    EXPECT_TRUE(bitIdentical(applyMakeup(skin, cheek, shape, 1.0f, 0.0f), skin));

    float previousL = 0.65f;
    float previousB = 0.05f;
    for (const float weight : {0.5f, 1.0f}) {
        SCOPED_TRACE(weight);
        const float3 lab = oklabFromLinear(applyMakeup(skin, cheek, shape, 0.0f, weight));
        EXPECT_LT(lab.x, previousL - 0.01f);
        EXPECT_LT(lab.z, previousB);
        EXPECT_NEAR(lab.y, 0.04f, 1e-5f);  // hue shifts only along b
        previousL = lab.x;
        previousB = lab.z;
    }
    // At most 18 % darker.
    EXPECT_GT(previousL, 0.65f * 0.82f - 1e-5f);
}

TEST(ApplyMakeup, EyelinerPullsTowardNearBlackAndLeavesDarkPixels) {
    MakeupSettings settings = only(&MakeupSettings::eyeliner);
    const MakeupShape shape = shapeOf(settings);
    const float2 band = shape.linerCurves[0][9];
    const float coverage = shape.linerOpacity * linerMasks(band, shape, false).liner;
    ASSERT_GT(coverage, 0.3f);

    struct Case {
        float L;
        float expectedL;
    };
    const float target = 0.2f + 0.25f * (0.7f - 0.2f);
    const Case cases[] = {
        {0.7f, 0.7f + (target - 0.7f) * 0.75f * coverage},
        {0.15f, 0.15f},  // already darker than the liner
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.L);
        const float3 lab = oklabFromLinear(applyMakeup(colourOf(c.L, 0.03f, 0.04f), band, shape, 0, 0));
        EXPECT_NEAR(lab.x, c.expectedL, 1e-4f);
    }
}

TEST(ApplyMakeup, BlushAddsChromaInItsHueMoreOnDarkerSkin) {
    const MakeupShape shape = shapeOf(only(&MakeupSettings::blush));
    const MakeupEllipse& e = shape.blushEllipses[0];
    const float blushHue = std::atan2(shape.blushColor.z, shape.blushColor.y);
    struct Case {
        float L;
        float push;  // chroma added to a grey pixel at the ellipse centre
    };
    const Case cases[] = {{0.3f, 0.03f * 1.3f}, {0.85f, 0.03f * 0.75f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.L);
        const float3 lab = oklabFromLinear(applyMakeup(colourOf(c.L, 0, 0), e.centre, shape, 0, 0));
        EXPECT_NEAR(chroma(lab.y, lab.z), c.push, 1e-5f);
        EXPECT_NEAR(std::atan2(lab.z, lab.y), blushHue, 1e-3f);
        EXPECT_NEAR(lab.x, c.L + 0.05f * (shape.blushColor.x - c.L), 1e-5f);
    }
    // Beyond the larger radius the ellipse gives nothing.
    const float3 grey = colourOf(0.5f, 0, 0);
    const float2 outside = offset(e.centre, -std::fmax(e.radii.x, e.radii.y) - 0.5f, 0);
    EXPECT_TRUE(bitIdentical(applyMakeup(grey, outside, shape, 0, 0), grey));
}

}  // namespace
}  // namespace plsh
