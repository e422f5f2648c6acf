#pragma once
// The makeup pass on a vector of pixels of one row: the layer masks of makeup_shading.cpp
// and makeup_pass.cpp, lane by lane, and the Oklab colour steps with the vector Oklab and
// gamut code. Masks follow the reference's operations in order; lanes outside a layer's
// box get that layer's 0 exactly as the reference's early returns give it. Where it
// departs from the reference:
// - the hue direction of the gamut step is (a, b) / chroma rather than the cosine and sine
//   of atan2(b, a) (the same direction within 4e-7, see hueDirection);
// - cube roots, exponentials and divisions by constants are those of the fast chain
//   (bounds in simd_math.h) and the compiler fuses multiply-adds.
// AVX2 translation units only (see simd.h).

#include "engine/makeup/makeup_shape.h"
#include "engine/render/fast/simd_chain.h"

namespace plsh::fast {
namespace {

// Pixel centres of one block: x per lane, one y for the whole row.
struct RowPoints {
    vf x;
    float y;
    float left, right;  // the smallest and largest x of the block
};

inline vm insideBox(const RowPoints& p, const float4& box) {
    const bool row = p.y >= box.y && p.y <= box.w;
    return (p.x >= box.x) & (p.x <= box.z) & splatInt(row ? -1 : 0);
}

// Whether any lane of the block can lie inside box (edges included).
inline bool touchesBox(const RowPoints& p, const float4& box) {
    return p.y >= box.y && p.y <= box.w && p.right >= box.x && p.left <= box.z;
}

// makeup_geometry.h's boundedCount, repeated: that header's inline functions must not be
// compiled into AVX2 code (see simd.h).
inline std::int32_t boundedCount(std::int32_t count, std::int32_t capacity) {
    return count < 0 ? 0 : (count > capacity ? capacity : count);
}

// closestOnSegment of makeup_geometry.h for every lane.
struct SegmentHits {
    vf distance, t, closestX, closestY;
};

inline SegmentHits closestOnSegment(const RowPoints& p, float2 a, float2 b) {
    const float abx = b.x - a.x;
    const float aby = b.y - a.y;
    const float lengthSquared = abx * abx + aby * aby;
    const float denominator = lengthSquared > 0.000001f ? lengthSquared : 0.000001f;
    const vf t = clamp(((p.x - a.x) * abx + (p.y - a.y) * aby) / denominator, splat(0.0f), splat(1.0f));
    const vf cx = a.x + abx * t;
    const vf cy = a.y + aby * t;
    const vf dx = p.x - cx;
    const vf dy = p.y - cy;
    return {sqrt(dx * dx + dy * dy), t, cx, cy};
}

// Signed distance to the closed polygon, positive inside (even-odd rule). The row's y is
// one number, so each edge's crossing test and crossing x are worked out once per row.
inline vf signedDistanceInside(const float2* points, std::int32_t count, const RowPoints& p) {
    vf best = splat(1e9f);
    vm inside = splatInt(0);
    for (std::int32_t i = 0, j = count - 1; i < count; j = i++) {
        const float2 a = points[j];
        const float2 b = points[i];
        const vf d = closestOnSegment(p, a, b).distance;
        best = select(d < best, d, best);
        if ((p.y < b.y) != (p.y < a.y)) {
            const float crossing = (p.y - a.y) * (b.x - a.x) / (b.y - a.y) + a.x;
            inside = inside ^ (p.x < crossing);
        }
    }
    return select(inside, best, -best);
}

// ---- layer masks -------------------------------------------------------------------------

inline vf lipsMask(const RowPoints& p, const MakeupShape& shape) {
    const std::int32_t outerCount = boundedCount(shape.outerLipCount, MakeupShape::kLipCapacity);
    if (outerCount < 3 || !(shape.lipOpacity > 0.0f) || !touchesBox(p, shape.lipBounds)) return splat(0.0f);
    const vm inBox = insideBox(p, shape.lipBounds);
    const vf d = signedDistanceInside(shape.outerLip, outerCount, p);

    const float2 c0 = shape.mouthCorners[0];
    const float spanX = shape.mouthCorners[1].x - c0.x;
    const float spanY = shape.mouthCorners[1].y - c0.y;
    const float spanSquared = spanX * spanX + spanY * spanY;
    const vf q = ((p.x - c0.x) * spanX + (p.y - c0.y) * spanY) / (spanSquared > 0.000001f ? spanSquared : 0.000001f);
    const vf corner = smoothstep((abs(2.0f * q - 1.0f) - 0.7f) / 0.3f);
    const vf topX = p.x - shape.upperLipTop.x;
    const float topY = p.y - shape.upperLipTop.y;
    const vf top = 1.0f - smoothstep(sqrt(topX * topX + topY * topY) / (0.2f * __builtin_sqrtf(spanSquared)));
    const vf w = shape.lipFeather * (1.0f + 0.6f * max(corner, top));
    const vf coverage = select(inBox, smoothstep((d + 0.5f * w) / (2.0f * w)), splat(0.0f));

    const std::int32_t innerCount = boundedCount(shape.innerLipCount, MakeupShape::kLipCapacity);
    const vm covered = coverage > 0.0f;
    if (!any(covered) || innerCount < 3 || !(shape.mouthOpen > 0.0f)) return coverage;
    const float k = shape.innerLipSoftness;
    const vf di = signedDistanceInside(shape.innerLip, innerCount, p);
    return select(covered, coverage * (1.0f - shape.mouthOpen * smoothstep((k + di) / (2.0f * k))), coverage);
}

inline vf blushMask(const RowPoints& p, const MakeupShape& shape) {
    const float acrossX = -shape.eyeAxis.y;
    const float acrossY = shape.eyeAxis.x;
    vf best = splat(0.0f);
    for (const MakeupEllipse& e : shape.blushEllipses) {
        const float reach = __builtin_fmaxf(e.radii.x, e.radii.y);
        const float dy = p.y - e.centre.y;
        if (__builtin_fabsf(dy) > reach || p.right - e.centre.x < -reach || p.left - e.centre.x > reach) continue;
        const vf dx = p.x - e.centre.x;
        const vf qx = (shape.eyeAxis.x * dx + shape.eyeAxis.y * dy) / e.radii.x;
        const vf qy = (acrossX * dx + acrossY * dy) / e.radii.y;
        const vf inside = clamp01(1.0f - (qx * qx + qy * qy));
        best = max(best, select(abs(dx) <= reach, inside * inside, splat(0.0f)));
    }
    return shape.blushOpacity * best;
}

inline vf browMask(const RowPoints& p, const MakeupShape& shape) {
    const float softness = shape.browSoftness;
    vf best = splat(0.0f);
    for (int side = 0; side < 2; ++side) {
        const std::int32_t n = boundedCount(shape.browCount[side], MakeupShape::kBrowCapacity);
        if (n < 2 || !touchesBox(p, shape.browBounds[side])) continue;
        const vf sd = -signedDistanceInside(shape.browPolygons[side], n, p);  // negative inside
        const vf value = 1.0f - smoothstep((sd + softness) / (2.0f * softness));
        best = max(best, select(insideBox(p, shape.browBounds[side]), value, splat(0.0f)));
    }
    return shape.browOpacity * best;
}

struct LinerLanes {
    vf liner, lash;
};

inline LinerLanes linerMasks(const RowPoints& p, const MakeupShape& shape, int side) {
    const std::int32_t n = boundedCount(shape.linerCount[side], MakeupShape::kLinerCapacity);
    if (n < 2 || !touchesBox(p, shape.linerBounds[side])) return {splat(0.0f), splat(0.0f)};

    const float2* curve = shape.linerCurves[side];
    SegmentHits nearest = closestOnSegment(p, curve[0], curve[1]);
    vf segment = splat(0.0f);
    for (std::int32_t i = 1; i + 1 < n; ++i) {
        const SegmentHits hit = closestOnSegment(p, curve[i], curve[i + 1]);
        const vm closer = hit.distance < nearest.distance;
        nearest = {select(closer, hit.distance, nearest.distance), select(closer, hit.t, nearest.t),
                   select(closer, hit.closestX, nearest.closestX), select(closer, hit.closestY, nearest.closestY)};
        segment = select(closer, splat(static_cast<float>(i)), segment);
    }
    const vf s = (segment + nearest.t) / static_cast<float>(n - 1);
    const vf normalSide = (p.x - nearest.closestX) * shape.linerNormal.x + (p.y - nearest.closestY) * shape.linerNormal.y;
    const vf sd = select(normalSide >= 0.0f, nearest.distance, -nearest.distance);

    const float m = shape.linerSoftness;
    const vf fadeIn = smoothstep(s / 0.4f);
    const vf lidEdge = smoothstep((m + sd) / (2.0f * m));

    const vf r = (shape.linerInnerWidth + (shape.linerWidth - shape.linerInnerWidth) * s) * 2.0f *
                 (1.0f - 0.7f * (1.0f - shape.wingAmount) * smoothstep((s - 0.85f) / 0.15f));
    const vf b = 0.3f * r + sd;
    const vf c = max(0.6f * r, splat(m));
    const vf d = max(splat(0.5f * m), 0.25f * r);
    vf liner = smoothstep((b + d) / (2.0f * d)) * (1.0f - smoothstep((b - r + c) / (2.0f * c))) * fadeIn *
               (1.0f - smoothstep((s - 0.94f) / 0.06f));

    if (shape.wingAmount > 0.0f) {
        const float2* wing = shape.wingCurves[side];
        vf nearestWing = splat(1e9f);
        vf along = splat(0.0f);
        for (int j = 0; j + 1 < MakeupShape::kWingPoints; ++j) {
            const SegmentHits hit = closestOnSegment(p, wing[j], wing[j + 1]);
            const vm closer = hit.distance < nearestWing;
            nearestWing = select(closer, hit.distance, nearestWing);
            along = select(closer, (static_cast<float>(j) + hit.t) / static_cast<float>(MakeupShape::kWingPoints - 1), along);
        }
        const vf tw = shape.linerWidth * (1.0f - along);
        const vf mu = max(0.5f * tw, splat(0.6f));
        liner = max(liner, shape.wingAmount * (1.0f - smoothstep((nearestWing - tw + mu) / (2.0f * mu))));
    }

    const vf lash = lidEdge * (1.0f - smoothstep((sd - shape.lashLength + m) / (2.0f * m))) * fadeIn;
    const vm inBox = insideBox(p, shape.linerBounds[side]);
    return {select(inBox, liner, splat(0.0f)), select(inBox, lash, splat(0.0f))};
}

// 1 - Π(1 - contourSide·strength·w²) over the strokes. A stroke out of reach of the whole
// block is skipped; on a single lane out of reach its weight is 0 and its factor exactly 1.
inline vf contourCoverage(const RowPoints& p, const MakeupShape& shape) {
    if (!(shape.contourOpacity > 0.0f) || !touchesBox(p, shape.contourBounds)) return splat(0.0f);
    vf kept = splat(1.0f);
    for (int side = 0; side < 2; ++side) {
        for (int k = 0; k < MakeupShape::kContourStrokes; ++k) {
            const MakeupSegment& s = shape.contourStrokes[side][k];
            const MakeupStrokeWeight& weight = shape.contourWeights[side][k];
            const float reach = weight.width * 1.001f + 0.01f;
            const float4 strokeBox{__builtin_fminf(s.a.x, s.b.x) - reach, __builtin_fminf(s.a.y, s.b.y) - reach,
                                   __builtin_fmaxf(s.a.x, s.b.x) + reach, __builtin_fmaxf(s.a.y, s.b.y) + reach};
            if (!touchesBox(p, strokeBox)) continue;
            const vf r = closestOnSegment(p, s.a, s.b).distance / weight.width;
            const vf w = clamp01(1.0f - r * r);
            kept = kept * (1.0f - shape.contourSide[side] * weight.strength * w * w);
        }
    }
    return select(insideBox(p, shape.contourBounds), 1.0f - kept, splat(0.0f));
}

// The skin weight the contour needs: pixelSkinWeight of skin_weight.h from the block's
// stage-four colour (the chain's own `balanced`).
inline vf makeupSkinWeight(const V3& balanced, const vf& maskValue, const PipelineUniforms& u) {
    if (!(u.skinStrength > 0.0f)) return splat(0.0f);
    const vf likeness = skinLikeness(oklabFromLinear(balanced), u);
    return select(maskValue > 0.0f, maskValue * u.skinStrength * likeness, splat(0.0f));
}

// ---- colour steps (Oklab L, a, b in x, y, z) ----------------------------------------------

inline V3 blushTint(const V3& lab, float3 blush, const vf& amount) {
    const float c = __builtin_fmaxf(__builtin_sqrtf(blush.y * blush.y + blush.z * blush.z), 0.0001f);
    const vf k = smoothstep((lab.x - 0.45f) / 0.35f);
    const vf push = 0.03f * amount * (1.3f - 0.55f * k);
    return {lab.x + 0.05f * amount * (blush.x - lab.x), lab.y + push * blush.y / c, lab.z + push * blush.z / c};
}

inline V3 linerTint(const V3& lab, const vf& amount) {
    const vf target = min(lab.x, 0.2f + 0.25f * (lab.x - 0.2f));
    const vf w = smoothstep((lab.x - target) / 0.03f) * 0.75f * amount;
    return {lab.x + (target - lab.x) * w, lab.y + (0.01f - lab.y) * w, lab.z + (0.012f - lab.z) * w};
}

inline V3 lipTint(const V3& lab, float3 lip, const vf& amount) {
    const vf m = 0.92f * amount;
    const vf g = clamp(lab.x / 0.55f, splat(0.55f), splat(1.1f));
    return {lab.x + 0.3f * m * (lip.x - lab.x), lab.y + (g * lip.y - lab.y) * m, lab.z + (g * lip.z - lab.z) * m};
}

// Keeps lightness and hue and gives up chroma down to the sRGB gamut boundary; lightness
// outside 0..1 keeps no chroma.
inline V3 intoGamut(const V3& lab) {
    const vf C = chroma(lab.y, lab.z);
    const Direction hue = hueDirection(lab.y, lab.z, C);
    const vm lit = (lab.x > 0.0f) & (lab.x < 1.0f);
    const vf limit = largestChroma(lab.x, hue.cos, hue.sin);
    const vf c = select(lit & (limit > 0.0f), min(C, limit), splat(0.0f));
    return {lab.x, c * hue.cos, c * hue.sin};
}

// The layer amounts of one block, each 0 where its layer does not reach.
struct MakeupAmounts {
    vf lip, blush, brow, liner, lash, contour, hair;
};

// applyMakeupWithContour of makeup_shading.cpp: lanes that no layer reaches come back
// bit-identical.
inline V3 paintMakeup(const V3& colour, const MakeupAmounts& m, const MakeupShape& shape) {
    const vm blush = m.blush > 0.0f;
    const vm contour = m.contour > 0.0f;
    const vm hair = (m.brow > 0.0f) | (m.lash > 0.0f);
    const vm liner = m.liner > 0.0f;
    const vm lip = m.lip > 0.0f;
    const vm painted = blush | contour | hair | liner | lip;
    if (!any(painted)) return colour;

    V3 lab = oklabFromLinear(colour);
    if (any(blush)) lab = select(blush, blushTint(lab, shape.blushColor, m.blush), lab);
    const vf shade = smoothstep((lab.x - 0.05f) / 0.2f);
    if (any(contour)) {
        lab.x = select(contour, lab.x * (1.0f - 0.18f * m.contour * shade), lab.x);
        lab.z = select(contour, lab.z - 0.008f * m.contour * shade, lab.z);
    }
    if (any(hair)) {
        const vf g = 1.0f - (1.0f - 0.35f * m.brow * m.hair) * (1.0f - 0.3f * m.lash * m.hair);
        lab = select(hair, lab * (1.0f - shade * min(g, 0.35f)), lab);
    }
    if (any(liner)) lab = select(liner, linerTint(lab, m.liner), lab);
    if (any(lip)) lab = select(lip, lipTint(lab, shape.lipColor, m.lip), lab);
    return select(painted, linearFromOklab(intoGamut(lab)), colour);
}

}  // namespace
}  // namespace plsh::fast
