#include "engine/makeup/makeup_shape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "engine/core/color_math.h"
#include "engine/makeup/splines.h"
#include "tests/support/synthetic_face.h"

namespace plab::face {
namespace {

using plsh::float2;
using plsh::float3;
using plsh::float4;
using plsh::MakeupShape;
using fixtures::syntheticFace;

constexpr float kNoPointCoordinate = -1000000.0f;

// Every layer at a middle setting, as a user with full makeup would have it.
MakeupSettings fullMakeup() {
    MakeupSettings s;
    s.lipColor = {0.75f, 0.2f, 0.3f};
    s.lipstick = 0.8f;
    s.feather = 0.5f;
    s.blushColor = {0.9f, 0.45f, 0.45f};
    s.blush = 0.5f;
    s.brows = 0.6f;
    s.eyeliner = 0.7f;
    s.lashes = 0.5f;
    s.wingLength = 0.5f;
    s.wingLift = 0.5f;
    s.wingWidth = 0.5f;
    s.contouring = 0.4f;
    return s;
}

const std::vector<float2>& pointsOf(const LandmarkFrame& frame, LandmarkGroup g) { return group(frame.groups, g); }

float distance(float2 a, float2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

bool boxHolds(float4 box, float2 p, float margin = 0.0f) {
    return p.x >= box.x + margin - 1e-3f && p.x <= box.z - margin + 1e-3f && p.y >= box.y + margin - 1e-3f &&
           p.y <= box.w - margin + 1e-3f;
}

float shoelaceArea(const float2* points, std::int32_t count) {
    float twice = 0;
    for (std::int32_t i = 0, j = count - 1; i < count; j = i++) {
        twice += points[j].x * points[i].y - points[i].x * points[j].y;
    }
    return std::abs(twice) / 2.0f;
}

void expectDrawsNothing(const MakeupShape& shape) {
    EXPECT_EQ(shape.lipOpacity, 0.0f);
    EXPECT_EQ(shape.blushOpacity, 0.0f);
    EXPECT_EQ(shape.browOpacity, 0.0f);
    EXPECT_EQ(shape.linerOpacity, 0.0f);
    EXPECT_EQ(shape.lashOpacity, 0.0f);
    EXPECT_EQ(shape.contourOpacity, 0.0f);
    EXPECT_EQ(shape.wingAmount, 0.0f);
    EXPECT_EQ(shape.outerLipCount, 0);
    EXPECT_EQ(shape.innerLipCount, 0);
    EXPECT_EQ(shape.browCount[0] + shape.browCount[1], 0);
    EXPECT_EQ(shape.linerCount[0] + shape.linerCount[1], 0);
}

// ---- Catmull-Rom curves ----------------------------------------------------------------

std::vector<float2> circle(std::size_t n) {
    std::vector<float2> points;
    for (std::size_t i = 0; i < n; ++i) {
        const float angle = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
        points.push_back({100.0f + 50.0f * std::cos(angle), 100.0f + 50.0f * std::sin(angle)});
    }
    return points;
}

TEST(ClosedSpline, SamplesPerSegmentFitTheCapacity) {
    struct Case {
        std::size_t points, expected, perSegment;
    };
    const Case cases[] = {
        {0, 0, 0}, {1, 1, 0}, {2, 2, 0},  // too few to curve: returned as they are
        {3, 12, 4},   {16, 64, 4}, {20, 60, 3},  // twenty lip points give sixty
        {22, 44, 2},  {64, 64, 1},
        {80, 64, 1},  // longer lists stop at the capacity
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        const std::vector<float2> input = circle(c.points);
        const std::vector<float2> curve = closedSpline(input);
        ASSERT_EQ(curve.size(), c.expected);
        if (c.perSegment == 0) continue;
        // Every segment starts at its input point (t = 0).
        for (std::size_t i = 0; i * c.perSegment < curve.size(); ++i) {
            EXPECT_NEAR(curve[i * c.perSegment].x, input[i].x, 1e-4f);
            EXPECT_NEAR(curve[i * c.perSegment].y, input[i].y, 1e-4f);
        }
    }
}

TEST(ClosedSpline, StaysCloseToTheCircleItSamples) {
    for (const float2 p : closedSpline(circle(20))) {
        EXPECT_NEAR(distance(p, {100.0f, 100.0f}), 50.0f, 0.05f);
    }
}

TEST(OpenSpline, RunsFromEndToEndThroughTheInputPoints) {
    const std::vector<float2> brow = {{0, 0}, {10, -4}, {20, -5}, {30, -3}, {40, 2}};
    struct Case {
        std::size_t count;
        std::size_t stride;  // every stride-th sample is an input point; 0 when it is not
    };
    const Case cases[] = {{2, 0}, {5, 1}, {8, 0}, {9, 2}, {16, 0}, {17, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        const std::vector<float2> curve = openSpline(brow, c.count);
        ASSERT_EQ(curve.size(), c.count);
        EXPECT_NEAR(curve.front().x, 0.0f, 1e-4f);
        EXPECT_NEAR(curve.back().x, 40.0f, 1e-4f);
        EXPECT_NEAR(curve.back().y, 2.0f, 1e-4f);
        if (c.stride == 0) continue;
        for (std::size_t i = 0; i < brow.size(); ++i) {
            EXPECT_NEAR(curve[i * c.stride].x, brow[i].x, 1e-4f);
            EXPECT_NEAR(curve[i * c.stride].y, brow[i].y, 1e-4f);
        }
    }
}

TEST(OpenSpline, KeepsAStraightLineStraightAndInOrder) {
    const std::vector<float2> line = {{0, 0}, {10, 5}, {20, 10}};
    const std::vector<float2> curve = openSpline(line, 16);
    for (std::size_t i = 0; i < curve.size(); ++i) {
        EXPECT_NEAR(curve[i].y, curve[i].x / 2.0f, 1e-4f);
        if (i > 0) {
            EXPECT_GT(curve[i].x, curve[i - 1].x);
        }
    }
}

TEST(OpenSpline, DegenerateInputs) {
    const std::vector<float2> one = {{3, 4}};
    EXPECT_TRUE(openSpline({}, 8).empty());
    ASSERT_EQ(openSpline(one, 8).size(), 1u);  // a single point comes back unchanged
    EXPECT_TRUE(openSpline(std::vector<float2>{{0, 0}, {1, 1}}, 0).empty());
    const std::vector<float2> single = openSpline(std::vector<float2>{{0, 0}, {1, 1}}, 1);
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0].x, 0.0f);
}

// ---- no face ---------------------------------------------------------------------------

TEST(MakeMakeupShape, NoVisibleFaceDrawsNothing) {
    struct Case {
        const char* name;
        std::optional<LandmarkFrame> frame;
    };
    const Case cases[] = {
        {"absent frame", std::nullopt},
        {"visibility 0", syntheticFace({.visibility = 0.0f})},
        {"negative visibility", syntheticFace({.visibility = -0.5f})},
        {"NaN visibility", syntheticFace({.visibility = std::numeric_limits<float>::quiet_NaN()})},
        {"no landmarks at all", LandmarkFrame{{}, 200.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectDrawsNothing(makeMakeupShape(c.frame, fullMakeup()));
    }
}

TEST(MakeMakeupShape, ZeroAmountsDrawNothing) {
    MakeupSettings none;
    none.lipColor = {0.75f, 0.2f, 0.3f};
    none.wingLength = 1.0f;  // shape settings alone draw nothing
    none.wingLift = 1.0f;
    expectDrawsNothing(makeMakeupShape(syntheticFace(), none));
}

// ---- opacities ---------------------------------------------------------------------------

TEST(MakeMakeupShape, OpacityIsAmountClampedTimesVisibility) {
    struct Case {
        const char* name;
        float MakeupSettings::*amount;
        float value;
        float visibility;
        float MakeupShape::*opacity;
        float expected;
    };
    const Case cases[] = {
        {"lipstick half at half visibility", &MakeupSettings::lipstick, 0.5f, 0.5f, &MakeupShape::lipOpacity, 0.25f},
        {"lipstick above 1", &MakeupSettings::lipstick, 1.5f, 1.0f, &MakeupShape::lipOpacity, 1.0f},
        {"blush capped", &MakeupSettings::blush, 2.0f, 0.5f, &MakeupShape::blushOpacity, 0.5f},
        {"brows", &MakeupSettings::brows, 0.8f, 0.5f, &MakeupShape::browOpacity, 0.4f},
        {"eyeliner", &MakeupSettings::eyeliner, 0.6f, 1.0f, &MakeupShape::linerOpacity, 0.6f},
        {"lashes above 1", &MakeupSettings::lashes, 1.2f, 0.75f, &MakeupShape::lashOpacity, 0.75f},
        {"contour", &MakeupSettings::contouring, 0.3f, 0.5f, &MakeupShape::contourOpacity, 0.15f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeupSettings settings;
        settings.*c.amount = c.value;
        const MakeupShape shape = makeMakeupShape(syntheticFace({.visibility = c.visibility}), settings);
        EXPECT_NEAR(shape.*c.opacity, c.expected, 1e-6f);
    }
}

// ---- lips ----------------------------------------------------------------------------------

TEST(MakeMakeupShape, LipFeatherFollowsTheFaceSizeWithAOnePixelFloor) {
    struct Case {
        float feather, scale, expected;
    };
    const Case cases[] = {
        {0.0f, 40.0f, 1.0f},     // 0.08 pixels computed, raised to 1
        {1.0f, 500.0f, 20.0f},   // 0.04 face sizes
        {0.5f, 200.0f, 4.2f},    // 0.021 face sizes
        {-1.0f, 1000.0f, 2.0f},  // below 0 acts as 0
        {3.0f, 100.0f, 4.0f},    // above 1 acts as 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.feather) + " at scale " + ::testing::PrintToString(c.scale));
        LandmarkFrame face = syntheticFace();
        face.scale = c.scale;
        MakeupSettings settings;
        settings.lipstick = 1.0f;
        settings.feather = c.feather;
        const MakeupShape shape = makeMakeupShape(face, settings);
        EXPECT_NEAR(shape.lipFeather, c.expected, 1e-4f);

        // The lip box is the curve's box grown by two feather widths.
        float minX = 1e9f, maxY = -1e9f;
        for (std::int32_t i = 0; i < shape.outerLipCount; ++i) {
            minX = std::fmin(minX, shape.outerLip[i].x);
            maxY = std::fmax(maxY, shape.outerLip[i].y);
        }
        EXPECT_NEAR(shape.lipBounds.x, minX - 2.0f * c.expected, 1e-3f);
        EXPECT_NEAR(shape.lipBounds.w, maxY + 2.0f * c.expected, 1e-3f);
    }
}

TEST(MakeMakeupShape, MouthOpensBetweenTwoAndEightPerCentOfTheLipArea) {
    struct Case {
        const char* name;
        float opening;  // half height of the synthetic mouth opening, pixels
        float expected; // NaN: follow the measured area ratio through the ramp
    };
    const float ramp = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"closed (flat inner curve)", 0.0f, 0.0f},
        {"barely parted, below 2 %", 0.25f, 0.0f},
        {"half open", 0.7f, ramp},
        {"open, above 8 %", 1.3f, 1.0f},
        {"wide open", 8.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeupSettings settings;
        settings.lipstick = 1.0f;
        const MakeupShape shape = makeMakeupShape(syntheticFace({.mouthOpening = c.opening}), settings);
        ASSERT_EQ(shape.innerLipCount, 60);
        const float ratio = shoelaceArea(shape.innerLip, shape.innerLipCount) / shoelaceArea(shape.outerLip, shape.outerLipCount);
        if (std::isnan(c.expected)) {
            ASSERT_GT(ratio, 0.03f);
            ASSERT_LT(ratio, 0.07f);
            EXPECT_NEAR(shape.mouthOpen, plsh::smoothstep((ratio - 0.02f) / 0.06f), 1e-4f);
        } else {
            EXPECT_EQ(shape.mouthOpen, c.expected) << "area ratio " << ratio;
        }
    }
}

TEST(MakeMakeupShape, LipCurvesCornersAndTopFromTheLipLandmarks) {
    MakeupSettings settings;
    settings.lipstick = 1.0f;
    const LandmarkFrame face = syntheticFace();
    const std::vector<float2>& lips = pointsOf(face, LandmarkGroup::OuterLips);
    const MakeupShape shape = makeMakeupShape(face, settings);

    EXPECT_EQ(shape.outerLipCount, 60);
    EXPECT_EQ(shape.mouthCorners[0].x, lips[0].x);
    EXPECT_EQ(shape.mouthCorners[1].x, lips[10].x);
    EXPECT_EQ(shape.upperLipTop.x, lips[15].x);
    EXPECT_EQ(shape.upperLipTop.y, lips[15].y);
    EXPECT_NEAR(shape.innerLipSoftness, 0.01f * face.scale, 1e-4f);

    // The lip colour arrives in Oklab, lit by the (identity) light.
    const float3 expected = plsh::oklabFromLinear(plsh::srgbDecode(settings.lipColor));
    EXPECT_NEAR(shape.lipColor.x, expected.x, 1e-6f);
    EXPECT_NEAR(shape.lipColor.y, expected.y, 1e-6f);
}

TEST(MakeMakeupShape, LipsWithoutTheUsualTwentyPointsHaveNoTopCentre) {
    MakeupSettings settings;
    settings.lipstick = 1.0f;
    LandmarkFrame face = syntheticFace();
    group(face.groups, LandmarkGroup::OuterLips).pop_back();
    const MakeupShape shape = makeMakeupShape(face, settings);
    EXPECT_EQ(shape.outerLipCount, 57);
    EXPECT_EQ(shape.upperLipTop.x, kNoPointCoordinate);
    EXPECT_EQ(shape.upperLipTop.y, kNoPointCoordinate);
}

TEST(MakeMakeupShape, LayersNeedTheirLandmarkGroups) {
    struct Case {
        const char* name;
        LandmarkGroup group;
        std::size_t keep;  // points left in the group
        float MakeupShape::*opacity;
    };
    const Case cases[] = {
        {"two lip points", LandmarkGroup::OuterLips, 2, &MakeupShape::lipOpacity},
        {"no left eye for the blush", LandmarkGroup::LeftEye, 0, &MakeupShape::blushOpacity},
        {"one point on one brow edge", LandmarkGroup::RightBrowLower, 1, &MakeupShape::browOpacity},
        {"three nose points", LandmarkGroup::Nose, 3, &MakeupShape::contourOpacity},
        {"a 35-point oval", LandmarkGroup::FaceOval, 35, &MakeupShape::contourOpacity},
        {"two lid points", LandmarkGroup::LeftUpperLid, 2, &MakeupShape::linerOpacity},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LandmarkFrame face = syntheticFace();
        EXPECT_GT(makeMakeupShape(face, fullMakeup()).*c.opacity, 0.0f);
        group(face.groups, c.group).resize(c.keep);
        const MakeupShape shape = makeMakeupShape(face, fullMakeup());
        EXPECT_EQ(shape.*c.opacity, 0.0f);
    }
}

TEST(MakeMakeupShape, ABrowGroupWithOnePointDisablesBothBrows) {
    LandmarkFrame face = syntheticFace();
    group(face.groups, LandmarkGroup::LeftBrowUpper).resize(1);
    const MakeupShape shape = makeMakeupShape(face, fullMakeup());
    EXPECT_EQ(shape.browOpacity, 0.0f);
    EXPECT_EQ(shape.browCount[0], 0);
    EXPECT_EQ(shape.browCount[1], 0);
}

// ---- blush -------------------------------------------------------------------------------

TEST(MakeMakeupShape, BlushSitsBetweenEyeAndMouthCornerPushedOutward) {
    const LandmarkFrame face = syntheticFace();
    const MakeupShape shape = makeMakeupShape(face, fullMakeup());
    EXPECT_NEAR(shape.eyeAxis.x, 1.0f, 1e-6f);
    EXPECT_NEAR(shape.eyeAxis.y, 0.0f, 1e-6f);

    const auto mean = [](const std::vector<float2>& points) {
        float2 sum{};
        for (const float2 p : points) sum = {sum.x + p.x, sum.y + p.y};
        return float2{sum.x / static_cast<float>(points.size()), sum.y / static_cast<float>(points.size())};
    };
    const float2 eyes[2] = {mean(pointsOf(face, LandmarkGroup::LeftEye)), mean(pointsOf(face, LandmarkGroup::RightEye))};
    const float2 corners[2] = {{290.0f, 300.0f}, {350.0f, 300.0f}};
    const float push = 0.1f * face.scale;
    for (int side = 0; side < 2; ++side) {
        SCOPED_TRACE(side);
        const plsh::MakeupEllipse& e = shape.blushEllipses[side];
        const float outward = side == 0 ? -push : push;
        EXPECT_NEAR(e.centre.x, (eyes[side].x + corners[side].x) / 2.0f + outward, 1e-3f);
        EXPECT_NEAR(e.centre.y, (eyes[side].y + corners[side].y) / 2.0f, 1e-3f);
        EXPECT_NEAR(e.radii.x, 0.16f * face.scale, 1e-3f);
        EXPECT_NEAR(e.radii.y, 0.11f * face.scale, 1e-3f);
    }
}

// ---- brows -------------------------------------------------------------------------------

TEST(MakeMakeupShape, BrowPolygonsRunAlongTheUpperEdgeAndBackAlongTheLower) {
    const LandmarkFrame face = syntheticFace();
    const MakeupShape shape = makeMakeupShape(face, fullMakeup());
    const LandmarkGroup edges[2][2] = {{LandmarkGroup::LeftBrowUpper, LandmarkGroup::LeftBrowLower},
                                       {LandmarkGroup::RightBrowUpper, LandmarkGroup::RightBrowLower}};
    EXPECT_NEAR(shape.browSoftness, 0.006f * face.scale, 1e-4f);
    for (int side = 0; side < 2; ++side) {
        SCOPED_TRACE(side);
        ASSERT_EQ(shape.browCount[side], 16);
        const std::vector<float2>& upper = pointsOf(face, edges[side][0]);
        const std::vector<float2>& lower = pointsOf(face, edges[side][1]);
        const float2* polygon = shape.browPolygons[side];
        EXPECT_NEAR(distance(polygon[0], upper.front()), 0.0f, 1e-3f);
        EXPECT_NEAR(distance(polygon[7], upper.back()), 0.0f, 1e-3f);
        EXPECT_NEAR(distance(polygon[8], lower.back()), 0.0f, 1e-3f);
        EXPECT_NEAR(distance(polygon[15], lower.front()), 0.0f, 1e-3f);
        for (int i = 0; i < 16; ++i) EXPECT_TRUE(boxHolds(shape.browBounds[side], polygon[i], shape.browSoftness));
    }
}

TEST(MakeMakeupShape, HairDetailRadiusIsAQuarterBrowHeightWithinFaceLimits) {
    // The synthetic brows are 8 pixels thick: a quarter is 2 pixels.
    struct Case {
        float scale, expected;
    };
    const Case cases[] = {
        {200.0f, 2.0f},  // 1.6 .. 5
        {400.0f, 3.2f},  // raised to 0.008 face sizes
        {40.0f, 1.0f},   // lowered to 0.025 face sizes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        LandmarkFrame face = syntheticFace();
        face.scale = c.scale;
        EXPECT_NEAR(makeMakeupShape(face, fullMakeup()).hairDetailRadius, c.expected, 1e-4f);
    }
}

// ---- contour -------------------------------------------------------------------------------

TEST(MakeMakeupShape, ContourStrokesStayOnTheirHalfOfTheFaceEitherWayRound) {
    for (const bool mirrored : {false, true}) {
        SCOPED_TRACE(mirrored ? "mirrored camera" : "plain camera");
        const LandmarkFrame face = syntheticFace({.mirrored = mirrored});
        const MakeupShape shape = makeMakeupShape(face, fullMakeup());
        ASSERT_GT(shape.contourOpacity, 0.0f);

        const float widths[5] = {0.13f, 0.1f, 0.1f, 0.1f, 0.055f};
        const float strengths[5] = {0.9f, 0.7f, 0.45f, 0.6f, 0.35f};
        for (int side = 0; side < 2; ++side) {
            SCOPED_TRACE(side);
            EXPECT_NEAR(shape.contourSide[side], 1.0f, 1e-6f);
            for (int k = 0; k < 5; ++k) {
                SCOPED_TRACE(k);
                const plsh::MakeupSegment& s = shape.contourStrokes[side][k];
                for (const float2 end : {s.a, s.b}) {
                    EXPECT_EQ(end.x < fixtures::kSyntheticCentreX, side == 0);
                    EXPECT_TRUE(boxHolds(shape.contourBounds, end, widths[k] * face.scale));
                }
                EXPECT_NEAR(shape.contourWeights[side][k].width, widths[k] * face.scale, 1e-3f);
                EXPECT_EQ(shape.contourWeights[side][k].strength, strengths[k]);
            }
            // The cheek hollow runs 40 % of the way toward the mouth corner.
            const plsh::MakeupSegment& cheek = shape.contourStrokes[side][0];
            const float2 corner = side == 0 ? float2{290.0f, 300.0f} : float2{350.0f, 300.0f};
            EXPECT_NEAR(cheek.b.x, cheek.a.x + 0.4f * (corner.x - cheek.a.x), 1e-3f);
            EXPECT_NEAR(cheek.b.y, cheek.a.y + 0.4f * (corner.y - cheek.a.y), 1e-3f);
        }
        // The mirrored face is the same picture, so the strokes land in the same places.
        const MakeupShape plain = makeMakeupShape(syntheticFace(), fullMakeup());
        EXPECT_NEAR(shape.contourStrokes[0][1].a.x, plain.contourStrokes[0][1].a.x, 1e-3f);
        EXPECT_NEAR(shape.contourStrokes[0][1].a.y, plain.contourStrokes[0][1].a.y, 1e-3f);
    }
}

// ---- eyeliner, lashes and wings ----------------------------------------------------------

TEST(MakeMakeupShape, LinerRunsFromTheInnerToTheOuterEyeCorner) {
    const LandmarkFrame face = syntheticFace();
    const MakeupShape shape = makeMakeupShape(face, fullMakeup());
    EXPECT_NEAR(shape.linerNormal.x, 0.0f, 1e-6f);
    EXPECT_NEAR(shape.linerNormal.y, -1.0f, 1e-6f);  // up the face
    const LandmarkGroup lids[2] = {LandmarkGroup::LeftUpperLid, LandmarkGroup::RightUpperLid};
    for (int side = 0; side < 2; ++side) {
        SCOPED_TRACE(side);
        const std::vector<float2>& lid = pointsOf(face, lids[side]);
        ASSERT_EQ(shape.linerCount[side], 16);
        EXPECT_NEAR(distance(shape.linerCurves[side][0], lid.back()), 0.0f, 1e-3f);    // inner corner
        EXPECT_NEAR(distance(shape.linerCurves[side][15], lid.front()), 0.0f, 1e-3f);  // outer corner
        for (int i = 0; i < 16; ++i) EXPECT_TRUE(boxHolds(shape.linerBounds[side], shape.linerCurves[side][i]));
        EXPECT_EQ(shape.eyeFacing[side], 1.0f);
    }
    // Widths follow the wider eye (40 pixels).
    EXPECT_NEAR(shape.linerInnerWidth, 0.32f, 1e-5f);
    EXPECT_NEAR(shape.linerSoftness, 1.0f, 1e-6f);
    EXPECT_NEAR(shape.lashLength, 3.2f, 1e-5f);
}

TEST(MakeMakeupShape, WingLengthAndWidthShapeTheLiner) {
    struct Case {
        const char* name;
        float eyeliner, wingLength, wingWidth;
        float wingAmount;
        float linerWidth;  // pixels, for eyes 40 pixels wide
    };
    const Case cases[] = {
        {"no wing length: no wing, the base width", 1.0f, 0.0f, 1.0f, 0.0f, 1.0f},
        {"half way up the wing ramp", 1.0f, 0.05f, 0.5f, 0.5f, 0.5f * (1.0f + 1.8f)},
        {"thin wing", 1.0f, 0.5f, 0.0f, 1.0f, 0.8f},
        {"middle wing", 1.0f, 0.5f, 0.5f, 1.0f, 1.8f},
        {"thick wing", 1.0f, 0.5f, 1.0f, 1.0f, 4.0f},
        {"lashes only: never a wing", 0.0f, 0.5f, 1.0f, 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeupSettings settings;
        settings.eyeliner = c.eyeliner;
        settings.lashes = 0.5f;
        settings.wingLength = c.wingLength;
        settings.wingWidth = c.wingWidth;
        settings.wingLift = 0.5f;
        const MakeupShape shape = makeMakeupShape(syntheticFace(), settings);
        EXPECT_NEAR(shape.wingAmount, c.wingAmount, 1e-6f);
        EXPECT_NEAR(shape.linerWidth, c.linerWidth, 1e-4f);
        for (int side = 0; side < 2; ++side) {
            const float reach = distance(shape.wingVector[side], {});
            if (c.wingAmount == 0.0f) {
                EXPECT_EQ(reach, 0.0f);
                EXPECT_EQ(shape.wingCurves[side][6].x, 0.0f);
                continue;
            }
            // Out from the outer corner by 0.35 eye widths per unit of wing length.
            EXPECT_NEAR(reach, 40.0f * 0.35f * c.wingLength, 1e-3f);
            const float2 tip = shape.wingCurves[side][6];
            const float2 outerEnd = shape.linerCurves[side][15];
            EXPECT_LT(tip.y, outerEnd.y);  // the wing rises
            EXPECT_EQ(tip.x > outerEnd.x, side == 1);  // and points away from the nose
            for (const float2 p : shape.wingCurves[side]) EXPECT_TRUE(boxHolds(shape.linerBounds[side], p, 2.0f + shape.linerWidth));
        }
    }
}

TEST(MakeMakeupShape, WingLiftTurnsTheWingTowardTheBrowTail) {
    float previousRise = -1.0f;
    for (const float lift : {0.0f, 0.5f, 1.0f}) {
        SCOPED_TRACE(lift);
        MakeupSettings settings;
        settings.eyeliner = 1.0f;
        settings.wingLength = 0.5f;
        settings.wingLift = lift;
        const MakeupShape shape = makeMakeupShape(syntheticFace(), settings);
        const float2 w = shape.wingVector[0];
        const float rise = -w.y / distance(w, {});
        EXPECT_GT(rise, previousRise);
        previousRise = rise;
        if (lift == 1.0f) {
            // Fully lifted, the wing points straight at the brow's outer end.
            const LandmarkFrame face = syntheticFace();
            const float2 tail = pointsOf(face, LandmarkGroup::LeftBrowUpper).front();
            const float2 outerEnd = shape.linerCurves[0][15];
            const float2 toTail{tail.x - outerEnd.x, tail.y - outerEnd.y};
            EXPECT_NEAR(w.x * toTail.y - w.y * toTail.x, 0.0f, 1e-3f);
        }
    }
}

TEST(MakeMakeupShape, ATurnedHeadFadesTheFarEyeAndCheek) {
    struct Case {
        float turn;       // the image-right half is squeezed to 1 - turn
        float farFacing;  // eyeFacing and contourSide of the image-right side
    };
    const Case cases[] = {
        {0.0f, 1.0f},
        {0.25f, plsh::smoothstep((0.75f - 0.65f) / 0.15f)},
        {0.35f, 0.0f},  // exactly 65 % as wide
        {0.5f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.turn);
        const MakeupShape shape = makeMakeupShape(syntheticFace({.turn = c.turn}), fullMakeup());
        EXPECT_EQ(shape.eyeFacing[0], 1.0f);
        EXPECT_EQ(shape.contourSide[0], 1.0f);
        EXPECT_NEAR(shape.eyeFacing[1], c.farFacing, 1e-4f);
        EXPECT_NEAR(shape.contourSide[1], c.farFacing, 1e-4f);
        if (c.farFacing == 0.0f) {
            EXPECT_NEAR(shape.wingVector[1].x, 0.0f, 1e-4f);  // no wing length on the far side
            EXPECT_NEAR(shape.wingVector[1].y, 0.0f, 1e-4f);
        }
    }
}

// ---- lit colours -------------------------------------------------------------------------

TEST(Lit, MakeupTakesOnSeventyPerCentOfTheFramesLight) {
    const plsh::float3x3 identity{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    struct Case {
        const char* name;
        float3 srgb;
        plsh::float3x3 light;
        float3 expectedLinear;
    };
    const float rose = plsh::srgbDecode(0.75f);
    const float low = plsh::srgbDecode(0.3f);
    const Case cases[] = {
        {"neutral light keeps the colour", {0.75f, 0.3f, 0.3f}, identity, {rose, low, low}},
        {"twice the light: 1.7 times", {0.75f, 0.3f, 0.3f}, {{2, 0, 0}, {0, 2, 0}, {0, 0, 2}}, {1.7f * rose, 1.7f * low, 1.7f * low}},
        {"no light: 0.3 times", {0.75f, 0.3f, 0.3f}, {}, {0.3f * rose, 0.3f * low, 0.3f * low}},
        {"a warm cast, 70 % of it", {0.75f, 0.3f, 0.3f}, {{1.2f, 0, 0}, {0, 1, 0}, {0, 0, 0.8f}}, {1.14f * rose, low, 0.86f * low}},
        {"negative channels end at zero", {-0.5f, 0.02f, 0.3f}, identity, {0.0f, 0.02f / 12.92f, low}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float3 got = lit(c.srgb, c.light);
        const float3 expected = plsh::oklabFromLinear(c.expectedLinear);
        EXPECT_NEAR(got.x, expected.x, 1e-5f);
        EXPECT_NEAR(got.y, expected.y, 1e-5f);
        EXPECT_NEAR(got.z, expected.z, 1e-5f);
    }
}

}  // namespace
}  // namespace plab::face
