#include "engine/makeup/makeup_shading.h"

#include <cmath>

#include "engine/chain/pixel_stages.h"
#include "engine/core/color_math.h"
#include "engine/makeup/makeup_geometry.h"

namespace plsh {

using namespace planar;

namespace {

// ---- masks -----------------------------------------------------------------------------

float blushMask(float2 p, const MakeupShape& shape) {
    const float2 across{-shape.eyeAxis.y, shape.eyeAxis.x};
    float best = 0;
    for (const MakeupEllipse& e : shape.blushEllipses) {
        const float2 delta = p - e.centre;
        const float reach = std::fmax(e.radii.x, e.radii.y);
        if (std::abs(delta.x) > reach || std::abs(delta.y) > reach) continue;
        const float2 q{dot(shape.eyeAxis, delta) / e.radii.x, dot(across, delta) / e.radii.y};
        const float inside = clamp01(1.0f - dot(q, q));
        best = std::fmax(best, inside * inside);
    }
    return shape.blushOpacity * best;
}

float browMask(float2 p, const MakeupShape& shape) {
    const float softness = shape.browSoftness;
    float best = 0;
    for (int side = 0; side < 2; ++side) {
        const std::int32_t n = boundedCount(shape.browCount[side], MakeupShape::kBrowCapacity);
        if (n < 2 || !boxContains(shape.browBounds[side], p)) continue;
        const float sd = -signedDistanceInside(shape.browPolygons[side], n, p);  // negative inside
        best = std::fmax(best, 1.0f - smoothstep((sd + softness) / (2.0f * softness)));
    }
    return shape.browOpacity * best;
}

// Whether p lies so far from the stroke that its weight is exactly 0: beyond the width
// from the segment's box (with room for the rounding of the distance), the distance is at
// least the width, so clamp01(1 - r²) is 0. Cheaper than the distance itself, and most
// pixels of the contour box are far from most strokes.
bool beyondStroke(float2 p, const MakeupSegment& s, float width) {
    // Plain comparisons rather than fmin and fmax, which are library calls on baseline
    // x86-64; with a NaN anywhere every test fails and the stroke takes the full path.
    const float reach = width * 1.001f + 0.01f;
    const float left = s.a.x < s.b.x ? s.a.x : s.b.x;
    const float right = s.a.x < s.b.x ? s.b.x : s.a.x;
    const float top = s.a.y < s.b.y ? s.a.y : s.b.y;
    const float bottom = s.a.y < s.b.y ? s.b.y : s.a.y;
    return p.x < left - reach || p.x > right + reach || p.y < top - reach || p.y > bottom + reach;
}

}  // namespace

// Product over all strokes of the light each one leaves: overlapping strokes deepen.
float contourCoverage(float2 p, const MakeupShape& shape) {
    if (!(shape.contourOpacity > 0.0f) || !boxContains(shape.contourBounds, p)) return 0.0f;
    float kept = 1.0f;
    for (int side = 0; side < 2; ++side) {
        for (int k = 0; k < MakeupShape::kContourStrokes; ++k) {
            const MakeupSegment& s = shape.contourStrokes[side][k];
            const MakeupStrokeWeight& weight = shape.contourWeights[side][k];
            // A stroke out of reach leaves a factor of exactly 1.
            if (beyondStroke(p, s, weight.width)) continue;
            const float r = closestOnSegment(p, s.a, s.b).distance / weight.width;
            const float w = clamp01(1.0f - r * r);
            kept *= 1.0f - shape.contourSide[side] * weight.strength * w * w;
        }
    }
    return 1.0f - kept;
}

namespace {

// ---- colour steps (Oklab L, a, b in x, y, z) ---------------------------------------------

// Blush adds chroma in its own hue, more on darker skin, and barely moves lightness.
float3 blushTint(float3 lab, float3 blush, float amount) {
    const float c = std::fmax(chroma(blush.y, blush.z), 0.0001f);
    const float k = smoothstep((lab.x - 0.45f) / 0.35f);
    const float push = 0.03f * amount * (1.3f - 0.55f * k);
    return {lab.x + 0.05f * amount * (blush.x - lab.x), lab.y + push * blush.y / c, lab.z + push * blush.z / c};
}

// Eyeliner pulls toward a near-black with a trace of warmth; pixels already darker than
// L 0.2 are left alone.
float3 linerTint(float3 lab, float amount) {
    const float target = std::fmin(lab.x, 0.2f + 0.25f * (lab.x - 0.2f));
    const float w = smoothstep((lab.x - target) / 0.03f) * 0.75f * amount;
    return {lab.x + (target - lab.x) * w, lab.y + (0.01f - lab.y) * w, lab.z + (0.012f - lab.z) * w};
}

// Lipstick takes the colour's chroma scaled by the lip's own lightness, and moves
// lightness only 30 % of the way, so lips keep their highlights and creases.
float3 lipTint(float3 lab, float3 lip, float amount) {
    const float m = 0.92f * amount;
    const float g = clamp(lab.x / 0.55f, 0.55f, 1.1f);
    return {lab.x + 0.3f * m * (lip.x - lab.x), lab.y + (g * lip.y - lab.y) * m, lab.z + (g * lip.z - lab.z) * m};
}

// Keeps lightness and hue and gives up chroma down to the sRGB gamut boundary.
float3 intoGamut(float3 lab) {
    const float hue = std::atan2(lab.z, lab.y);
    const float ca = std::cos(hue);
    const float sa = std::sin(hue);
    float c = 0;
    if (lab.x > 0.0f && lab.x < 1.0f) {
        const float limit = oklabGamutIntersection(ca, sa, lab.x, 1.0f, lab.x);
        c = limit > 0.0f ? std::fmin(chroma(lab.y, lab.z), limit) : 0.0f;
    }
    return {lab.x, c * ca, c * sa};
}

}  // namespace

float lipsMask(float2 p, const MakeupShape& shape) {
    const std::int32_t outerCount = boundedCount(shape.outerLipCount, MakeupShape::kLipCapacity);
    if (outerCount < 3 || !(shape.lipOpacity > 0.0f) || !boxContains(shape.lipBounds, p)) return 0.0f;
    const float d = signedDistanceInside(shape.outerLip, outerCount, p);

    // The edge softens toward the mouth corners and the top of the upper lip, where lip
    // lines are least sharp.
    const float2 c0 = shape.mouthCorners[0];
    const float2 span = shape.mouthCorners[1] - c0;
    const float spanSquared = dot(span, span);
    const float q = dot(p - c0, span) / (spanSquared > 0.000001f ? spanSquared : 0.000001f);
    const float corner = smoothstep((std::abs(2.0f * q - 1.0f) - 0.7f) / 0.3f);
    const float top = 1.0f - smoothstep(length(p - shape.upperLipTop) / (0.2f * std::sqrt(spanSquared)));
    const float w = shape.lipFeather * (1.0f + 0.6f * std::fmax(corner, top));
    const float coverage = smoothstep((d + 0.5f * w) / (2.0f * w));

    const std::int32_t innerCount = boundedCount(shape.innerLipCount, MakeupShape::kLipCapacity);
    if (!(coverage > 0.0f) || innerCount < 3 || !(shape.mouthOpen > 0.0f)) return coverage;
    const float k = shape.innerLipSoftness;
    const float di = signedDistanceInside(shape.innerLip, innerCount, p);
    return coverage * (1.0f - shape.mouthOpen * smoothstep((k + di) / (2.0f * k)));
}

LinerCoverage linerMasks(float2 p, const MakeupShape& shape, bool rightSide) {
    const int side = rightSide ? 1 : 0;
    const std::int32_t n = boundedCount(shape.linerCount[side], MakeupShape::kLinerCapacity);
    if (n < 2 || !boxContains(shape.linerBounds[side], p)) return {};

    const float2* curve = shape.linerCurves[side];
    SegmentHit nearest = closestOnSegment(p, curve[0], curve[1]);
    std::int32_t segment = 0;
    for (std::int32_t i = 1; i + 1 < n; ++i) {
        const SegmentHit hit = closestOnSegment(p, curve[i], curve[i + 1]);
        if (hit.distance < nearest.distance) {
            nearest = hit;
            segment = i;
        }
    }
    const float s = (static_cast<float>(segment) + nearest.t) / static_cast<float>(n - 1);
    const float sd = dot(p - nearest.closest, shape.linerNormal) >= 0.0f ? nearest.distance : -nearest.distance;

    const float m = shape.linerSoftness;
    const float fadeIn = smoothstep(s / 0.4f);
    const float lidEdge = smoothstep((m + sd) / (2.0f * m));

    // Thicker toward the outer corner; without a wing the last 15 % tapers.
    const float r = (shape.linerInnerWidth + (shape.linerWidth - shape.linerInnerWidth) * s) * 2.0f *
                    (1.0f - 0.7f * (1.0f - shape.wingAmount) * smoothstep((s - 0.85f) / 0.15f));
    // The band runs from 0.3 r below the lid line to 0.7 r above it.
    const float b = 0.3f * r + sd;
    const float c = std::fmax(0.6f * r, m);
    const float d = std::fmax(0.5f * m, 0.25f * r);
    float liner = smoothstep((b + d) / (2.0f * d)) * (1.0f - smoothstep((b - r + c) / (2.0f * c))) * fadeIn *
                  (1.0f - smoothstep((s - 0.94f) / 0.06f));

    if (shape.wingAmount > 0.0f) {
        const float2* wing = shape.wingCurves[side];
        float nearestWing = 1e9f;
        float along = 0;
        for (int j = 0; j + 1 < MakeupShape::kWingPoints; ++j) {
            const SegmentHit hit = closestOnSegment(p, wing[j], wing[j + 1]);
            if (hit.distance < nearestWing) {
                nearestWing = hit.distance;
                along = (static_cast<float>(j) + hit.t) / static_cast<float>(MakeupShape::kWingPoints - 1);
            }
        }
        // The wing narrows to a point at its tip.
        const float tw = shape.linerWidth * (1.0f - along);
        const float mu = std::fmax(0.5f * tw, 0.6f);
        liner = std::fmax(liner, shape.wingAmount * (1.0f - smoothstep((nearestWing - tw + mu) / (2.0f * mu))));
    }

    const float lash = lidEdge * (1.0f - smoothstep((sd - shape.lashLength + m) / (2.0f * m))) * fadeIn;
    return {liner, lash};
}

float3 applyMakeup(float3 colour, float2 p, const MakeupShape& shape, float hairDetail, float skinWeight) {
    const float coverage = contourCoverage(p, shape);
    return applyMakeupWithContour(colour, p, shape, hairDetail,
                                  coverage != 0.0f ? skinWeight * shape.contourOpacity * coverage : 0.0f);
}

float3 applyMakeupWithContour(float3 colour, float2 p, const MakeupShape& shape, float hairDetail, float contour) {
    const float lip = lipsMask(p, shape) * shape.lipOpacity;
    const float blush = shape.blushOpacity > 0.0f ? blushMask(p, shape) : 0.0f;
    const float brow = shape.browOpacity > 0.0f ? browMask(p, shape) : 0.0f;
    float liner = 0;
    float lash = 0;
    if (shape.linerOpacity > 0.0f || shape.lashOpacity > 0.0f) {
        const LinerCoverage left = linerMasks(p, shape, false);
        const LinerCoverage right = linerMasks(p, shape, true);
        liner = shape.linerOpacity * std::fmax(shape.eyeFacing[0] * left.liner, shape.eyeFacing[1] * right.liner);
        lash = shape.lashOpacity * std::fmax(shape.eyeFacing[0] * left.lash, shape.eyeFacing[1] * right.lash);
    }
    if (!(lip > 0.0f) && !(blush > 0.0f) && !(brow > 0.0f) && !(liner > 0.0f) && !(lash > 0.0f) && !(contour > 0.0f)) {
        return colour;
    }

    float3 lab = oklabFromLinear(colour);
    if (blush > 0.0f) lab = blushTint(lab, shape.blushColor, blush);
    // Shadows carry the least makeup: every darkening below fades out toward black.
    const float shade = smoothstep((lab.x - 0.05f) / 0.2f);
    if (contour > 0.0f) {
        lab.x *= 1.0f - 0.18f * contour * shade;
        lab.z -= 0.008f * contour * shade;
    }
    if (brow > 0.0f || lash > 0.0f) {
        // Only hair (pixels darker than their surroundings) is darkened, by at most 35 %.
        const float g = 1.0f - (1.0f - 0.35f * brow * hairDetail) * (1.0f - 0.3f * lash * hairDetail);
        lab = lab * (1.0f - shade * std::fmin(g, 0.35f));
    }
    if (liner > 0.0f) lab = linerTint(lab, liner);
    if (lip > 0.0f) lab = lipTint(lab, shape.lipColor, lip);
    return linearFromOklab(intoGamut(lab));
}

}  // namespace plsh
