#include "engine/makeup/makeup_shape.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <vector>

#include "engine/core/color_math.h"
#include "engine/makeup/makeup_geometry.h"
#include "engine/makeup/splines.h"

namespace plab::face {

using namespace plsh::planar;
using plsh::float2;
using plsh::float3;
using plsh::float4;
using plsh::MakeupShape;
using plsh::smoothstep;
using Points = std::span<const float2>;

namespace {

// Where upperLipTop points when there is no known top of the upper lip: far enough away
// that the lip edge never widens because of it.
constexpr float2 kNoPoint{-1000000.0f, -1000000.0f};

// Index of the top centre of the upper lip in the usual 20-point outer lip contour.
constexpr std::size_t kUpperLipTopIndex = 15;

struct Face {
    const LandmarkFrame& frame;
    float scale;
    float visibility;

    Points operator[](LandmarkGroup g) const { return group(frame.groups, g); }
};

float4 boxOf(Points points) {
    float4 box = emptyBox();
    for (const float2 p : points) box = includePoint(box, p, 0.0f);
    return box;
}

float2 meanOf(Points points) {
    float2 sum{};
    for (const float2 p : points) sum = sum + p;
    return sum / static_cast<float>(points.size());
}

float shoelaceArea(Points points) {
    float twice = 0;
    for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
        twice += points[j].x * points[i].y - points[i].x * points[j].y;
    }
    return std::abs(twice) / 2.0f;
}

// The points of smallest x (the first such) and of largest x (the last such).
std::array<float2, 2> mouthCornersOf(Points lips) {
    std::array<float2, 2> corners{lips.front(), lips.front()};
    for (const float2 p : lips) {
        if (p.x < corners[0].x) corners[0] = p;
        if (p.x >= corners[1].x) corners[1] = p;
    }
    return corners;
}

template <std::size_t N>
std::int32_t store(const std::vector<float2>& points, float2 (&target)[N]) {
    const std::size_t count = std::min(points.size(), N);
    std::copy_n(points.begin(), count, target);
    return static_cast<std::int32_t>(count);
}

// ---- lips ----------------------------------------------------------------------------

void addLips(const Face& face, const MakeupSettings& settings, MakeupShape& shape) {
    const Points rawOuter = face[LandmarkGroup::OuterLips];
    const std::vector<float2> outer = closedSpline(rawOuter);
    if (!(settings.lipstick > 0.0f) || outer.size() < 3) return;
    const std::vector<float2> inner = closedSpline(face[LandmarkGroup::InnerLips]);
    shape.outerLipCount = store(outer, shape.outerLip);
    shape.innerLipCount = store(inner, shape.innerLip);

    const float f = settings.feather < 0.0f ? 0.002f : (settings.feather > 1.0f ? 0.04f : 0.038f * settings.feather + 0.002f);
    shape.lipFeather = std::max(1.0f, f * face.scale);
    shape.lipBounds = grownBox(boxOf(outer), 2.0f * shape.lipFeather);
    shape.lipColor = lit(settings.lipColor, settings.lightMatrix);
    shape.lipOpacity = plsh::clamp(settings.lipstick, 0.0f, 1.0f) * face.visibility;
    shape.innerLipSoftness = std::max(1.0f, 0.01f * face.scale);

    const std::array<float2, 2> corners = mouthCornersOf(rawOuter);
    shape.mouthCorners[0] = corners[0];
    shape.mouthCorners[1] = corners[1];
    shape.upperLipTop = rawOuter.size() == 20 ? rawOuter[kUpperLipTopIndex] : kNoPoint;

    // The mouth counts as open once its opening covers 2 % of the lips, fully at 8 %.
    if (inner.size() >= 3) {
        const float ratio = shoelaceArea(inner) / safeLength(shoelaceArea(outer));
        shape.mouthOpen = smoothstep((ratio - 0.02f) / 0.06f);
    }
}

// ---- blush ---------------------------------------------------------------------------

void addBlush(const Face& face, const MakeupSettings& settings, MakeupShape& shape) {
    const Points lips = face[LandmarkGroup::OuterLips];
    const Points eyeA = face[LandmarkGroup::LeftEye];
    const Points eyeB = face[LandmarkGroup::RightEye];
    if (!(settings.blush > 0.0f) || lips.size() <= 2 || eyeA.empty() || eyeB.empty()) return;

    float2 leftEye = meanOf(eyeA);
    float2 rightEye = meanOf(eyeB);
    if (rightEye.x < leftEye.x) std::swap(leftEye, rightEye);
    shape.eyeAxis = unit(rightEye - leftEye);

    // Half way between eye and mouth corner, pushed a tenth of the face size outward.
    const std::array<float2, 2> corners = mouthCornersOf(lips);
    const float push = 0.1f * face.scale;
    const float2 radii{0.16f * face.scale, 0.11f * face.scale};
    shape.blushEllipses[0] = {(corners[0] + leftEye) / 2.0f - push * shape.eyeAxis, radii};
    shape.blushEllipses[1] = {(corners[1] + rightEye) / 2.0f + push * shape.eyeAxis, radii};
    shape.blushColor = lit(settings.blushColor, settings.lightMatrix);
    shape.blushOpacity = std::min(1.0f, settings.blush) * face.visibility;
}

// ---- brows ---------------------------------------------------------------------------

// Mean distance between matching upper- and lower-edge points.
float meanGap(Points upper, Points lower) {
    const std::size_t pairs = std::min(upper.size(), lower.size());
    float sum = 0;
    for (std::size_t j = 0; j < pairs; ++j) sum += length(upper[j] - lower[j]);
    return sum / static_cast<float>(pairs);
}

void addBrows(const Face& face, const MakeupSettings& settings, MakeupShape& shape) {
    const Points edges[2][2] = {
        {face[LandmarkGroup::LeftBrowUpper], face[LandmarkGroup::LeftBrowLower]},
        {face[LandmarkGroup::RightBrowUpper], face[LandmarkGroup::RightBrowLower]},
    };
    if (!(settings.brows > 0.0f)) return;
    for (const auto& side : edges) {
        if (side[0].size() < 2 || side[1].size() < 2) return;
    }

    shape.browSoftness = std::max(1.0f, 0.006f * face.scale);
    float gapSum = 0;
    for (std::size_t side = 0; side < 2; ++side) {
        // Along the upper edge, then back along the lower edge: one closed outline.
        std::vector<float2> polygon = openSpline(edges[side][0], 8);
        const std::vector<float2> lower = openSpline(edges[side][1], 8);
        polygon.insert(polygon.end(), lower.rbegin(), lower.rend());
        shape.browCount[side] = store(polygon, shape.browPolygons[side]);
        shape.browBounds[side] = grownBox(boxOf(polygon), shape.browSoftness);
        gapSum += meanGap(edges[side][0], edges[side][1]);
    }
    // Sample hair at about a quarter of the brow's thickness, within sane face-relative limits.
    shape.hairDetailRadius = plsh::clamp(0.25f * gapSum / 2.0f, 0.008f * face.scale, 0.025f * face.scale);
    shape.browOpacity = std::min(1.0f, settings.brows) * face.visibility;
}

// ---- contour -------------------------------------------------------------------------

// The oval indices of one face half: the image-left half of a face whose oval runs
// clockwise in the image (point 8 right of point 28), and the mirror of it.
struct OvalColumn {
    std::size_t cheek;                          // just below the widest point
    std::size_t jawUpper, jawMiddle, jawLower;  // down the jaw line toward the chin
    std::size_t templeTop, templeBottom;        // up at the forehead's edge
};
constexpr OvalColumn kFirstColumn{27, 25, 23, 21, 32, 30};
constexpr OvalColumn kSecondColumn{9, 11, 13, 15, 4, 6};

void addContour(const Face& face, const MakeupSettings& settings, MakeupShape& shape) {
    const Points oval = face[LandmarkGroup::FaceOval];
    const Points lips = face[LandmarkGroup::OuterLips];
    const Points nose = face[LandmarkGroup::Nose];
    const Points eyeA = face[LandmarkGroup::LeftEye];
    const Points eyeB = face[LandmarkGroup::RightEye];
    if (!(settings.contouring > 0.0f) || oval.size() != 36 || lips.size() <= 2 || nose.size() != 4 || eyeA.empty() ||
        eyeB.empty()) {
        return;
    }

    const float2 centre = meanOf(oval);
    const auto pulledIn = [&](std::size_t index, float distance) {
        const float2 p = oval[index];
        return p + unit(centre - p) * distance;
    };
    const float cheekWidth = 0.13f * face.scale;
    const float jawWidth = 0.1f * face.scale;
    const std::array<float2, 2> corners = mouthCornersOf(lips);
    const bool clockwise = oval[8].x > oval[28].x;

    float4 bounds = emptyBox();
    for (std::size_t side = 0; side < 2; ++side) {
        const OvalColumn& c = (side == 0) == clockwise ? kFirstColumn : kSecondColumn;
        const float2 cheek = pulledIn(c.cheek, cheekWidth / 2.0f);
        const float z = jawWidth / 2.0f;
        const plsh::MakeupSegment strokes[MakeupShape::kContourStrokes] = {
            {cheek, cheek + 0.4f * (corners[side] - cheek)},
            {pulledIn(c.jawUpper, z), pulledIn(c.jawMiddle, z)},
            {pulledIn(c.jawMiddle, z), pulledIn(c.jawLower, z)},
            {pulledIn(c.templeTop, z), pulledIn(c.templeBottom, z)},
            {nose[2 * side], nose[2 * side + 1]},  // bridge side to nose wing
        };
        const plsh::MakeupStrokeWeight weights[MakeupShape::kContourStrokes] = {
            {cheekWidth, 0.9f}, {jawWidth, 0.7f}, {jawWidth, 0.45f}, {jawWidth, 0.6f}, {0.055f * face.scale, 0.35f},
        };
        for (std::size_t k = 0; k < MakeupShape::kContourStrokes; ++k) {
            shape.contourStrokes[side][k] = strokes[k];
            shape.contourWeights[side][k] = weights[k];
            bounds = includePoint(bounds, strokes[k].a, weights[k].width);
            bounds = includePoint(bounds, strokes[k].b, weights[k].width);
        }
    }
    shape.contourBounds = bounds;

    // A half of the face turned away shows a narrower eye; its contour fades out.
    const auto xExtent = [](Points points) {
        const auto [lo, hi] = std::minmax_element(points.begin(), points.end(),
                                                  [](float2 a, float2 b) { return a.x < b.x; });
        return hi->x - lo->x;
    };
    const float widths[2] = {xExtent(eyeA), xExtent(eyeB)};
    const float widest = safeLength(std::max(widths[0], widths[1]));
    for (std::size_t side = 0; side < 2; ++side) {
        shape.contourSide[side] = smoothstep((widths[side] / widest - 0.65f) / 0.15f);
    }
    shape.contourOpacity = std::min(1.0f, settings.contouring) * face.visibility;
}

// ---- eyeliner, lashes and wings ----------------------------------------------------------

// Thickness of the winged liner at the outer corner, in eye widths: 0.02 -> 0.045 -> 0.1
// as the width setting runs 0 -> 0.5 -> 1.
float wingWidthCurve(float setting) {
    const float k = plsh::clamp(setting, 0.0f, 1.0f);
    return k < 0.5f ? 0.05f * k + 0.02f : (2.0f * k - 1.0f) * 0.055f + 0.045f;
}

// The wing of one side: a quadratic Bezier from two thirds along the liner's end, lifted
// to the liner's middle, out to the wing tip.
void buildWing(std::size_t side, MakeupShape& shape) {
    const std::int32_t n = shape.linerCount[side];
    if (n < 2) return;
    const float2* liner = shape.linerCurves[side];
    const float2 offset = 0.4f * shape.linerWidth * shape.linerNormal;
    const float2 a = liner[std::max(n, 3) - 3] + offset;
    const float2 e = liner[n - 1] + offset;
    const float2 tip = e + shape.wingVector[side];
    const float2 control = 0.4f * e + 0.3f * (a + tip);
    const float margin = 2.0f * shape.linerSoftness + shape.linerWidth;
    for (std::int32_t i = 0; i < MakeupShape::kWingPoints; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(MakeupShape::kWingPoints - 1);
        const float2 p = (1.0f - t) * (1.0f - t) * a + 2.0f * (1.0f - t) * t * control + t * t * tip;
        shape.wingCurves[side][i] = p;
        shape.linerBounds[side] = includePoint(shape.linerBounds[side], p, margin);
    }
}

void addLiner(const Face& face, const MakeupSettings& settings, MakeupShape& shape) {
    const Points lids[2] = {face[LandmarkGroup::LeftUpperLid], face[LandmarkGroup::RightUpperLid]};
    const Points browTops[2] = {face[LandmarkGroup::LeftBrowUpper], face[LandmarkGroup::RightBrowUpper]};
    if (!(settings.eyeliner > 0.0f || settings.lashes > 0.0f) || lids[0].size() <= 2 || lids[1].size() <= 2) return;

    // Up the face: perpendicular to the line through the two outer eye corners.
    const bool firstIsLeft = lids[0].front().x <= lids[1].front().x;
    const float2 across = firstIsLeft ? lids[1].front() - lids[0].front() : lids[0].front() - lids[1].front();
    shape.linerNormal = float2{across.y, -across.x} / safeLength(length(across));

    // A turned head foreshortens the far eye; below 65 % of the other's width it gets no liner.
    const float eyeWidths[2] = {length(lids[0].front() - lids[0].back()), length(lids[1].front() - lids[1].back())};
    const float widest = std::max(eyeWidths[0], eyeWidths[1]);
    for (std::size_t side = 0; side < 2; ++side) {
        shape.eyeFacing[side] = smoothstep((eyeWidths[side] / safeLength(widest) - 0.65f) / 0.15f);
    }

    const float wing = settings.eyeliner > 0.0f && settings.wingLength > 0.0f ? smoothstep(settings.wingLength / 0.1f) : 0.0f;
    shape.wingAmount = wing;
    shape.linerWidth = (0.025f + (wingWidthCurve(settings.wingWidth) - 0.025f) * wing) * widest;
    shape.linerInnerWidth = 0.008f * widest;
    shape.linerSoftness = std::max(1.0f, 0.016f * widest);
    shape.lashLength = 0.08f * widest;

    const float margin = 2.0f * shape.linerSoftness + std::max(0.08f * widest, 2.0f * shape.linerWidth);
    for (std::size_t side = 0; side < 2; ++side) {
        // Lids run outer to inner corner; the liner runs inner to outer so it can thicken outward.
        const std::vector<float2> reversed(lids[side].rbegin(), lids[side].rend());
        const std::vector<float2> curve = openSpline(reversed, MakeupShape::kLinerCapacity);
        shape.linerCount[side] = store(curve, shape.linerCurves[side]);
        shape.linerBounds[side] = grownBox(boxOf(curve), margin);
    }
    shape.linerOpacity = plsh::clamp(settings.eyeliner, 0.0f, 1.0f) * face.visibility;
    shape.lashOpacity = plsh::clamp(settings.lashes, 0.0f, 1.0f) * face.visibility;

    if (!(wing > 0.0f)) return;
    for (std::size_t side = 0; side < 2; ++side) {
        const std::int32_t n = shape.linerCount[side];
        if (n < 2) continue;
        const float2* liner = shape.linerCurves[side];
        const float2 tangent = unit(liner[n - 1] - liner[2 * n / 3]);

        // The wing turns from the lid's own direction toward the brow's tail.
        float2 towardBrow = tangent + shape.linerNormal;
        if (!browTops[side].empty()) {
            const float2 tail = *std::max_element(browTops[side].begin(), browTops[side].end(), [&](float2 a, float2 b) {
                return length(a - liner[0]) < length(b - liner[0]);
            });
            towardBrow = tail - liner[n - 1];
        }
        const float lift = plsh::clamp(settings.wingLift, 0.0f, 1.0f);
        const float2 direction = unit(tangent + lift * (unit(towardBrow) - tangent));
        shape.wingVector[side] =
            direction * (eyeWidths[side] * 0.35f * std::min(1.0f, settings.wingLength) * shape.eyeFacing[side]);
        buildWing(side, shape);
    }
}

}  // namespace

float3 lit(float3 srgb, const plsh::float3x3& lightMatrix) {
    // Sign-keeping decode, so out-of-range picks stay continuous.
    const auto decode = [](float c) { return std::copysign(plsh::srgbDecode(std::abs(c)), c); };
    const float3 linear{decode(srgb.x), decode(srgb.y), decode(srgb.z)};
    const float3 balanced = plsh::mul(lightMatrix, linear);
    return plsh::oklabFromLinear(plsh::max(linear + 0.7f * (balanced - linear), 0.0f));
}

MakeupShape makeMakeupShape(const std::optional<LandmarkFrame>& frame, const MakeupSettings& settings) {
    MakeupShape shape{};
    if (!frame || !(frame->visibility > 0.0f)) return shape;
    const Face face{*frame, frame->scale, frame->visibility};
    addLips(face, settings, shape);
    addBlush(face, settings, shape);
    addBrows(face, settings, shape);
    addContour(face, settings, shape);
    addLiner(face, settings, shape);
    return shape;
}

}  // namespace plab::face
