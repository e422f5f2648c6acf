#pragma once
// Plane geometry shared by the makeup shape builder and the per-pixel makeup shader:
// float2 arithmetic, boxes, closest points on segments and polygon tests. Everything is
// inline and allocation-free so the shader can use it per pixel.
//
// The operators live in their own namespace so that they never collide with float2
// helpers elsewhere; callers bring them in with `using namespace plsh::planar;`.

#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/core/color_math.h"
#include "engine/core/shading_types.h"

namespace plsh::planar {

inline float2 operator+(float2 a, float2 b) { return {a.x + b.x, a.y + b.y}; }
inline float2 operator-(float2 a, float2 b) { return {a.x - b.x, a.y - b.y}; }
inline float2 operator*(float2 v, float s) { return {v.x * s, v.y * s}; }
inline float2 operator*(float s, float2 v) { return {s * v.x, s * v.y}; }
inline float2 operator/(float2 v, float s) { return {v.x / s, v.y / s}; }

inline float dot(float2 a, float2 b) { return a.x * b.x + a.y * b.y; }
inline float length(float2 v) { return std::sqrt(dot(v, v)); }

// Lengths are floored at 0.001 before dividing, so coincident landmarks give a short
// vector instead of a NaN that would spread through every pixel.
inline constexpr float kMinLength = 0.001f;
inline float safeLength(float v) { return v < kMinLength ? kMinLength : v; }
inline float2 unit(float2 v) { return v / safeLength(length(v)); }

// ---- boxes: (min x, min y, max x, max y) ---------------------------------------------

// The empty box: any union with it is the other box, and nothing lies inside it.
inline float4 emptyBox() {
    constexpr float inf = std::numeric_limits<float>::infinity();
    return {inf, inf, -inf, -inf};
}

inline float4 unionBox(float4 a, float4 b) {
    return {std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmax(a.z, b.z), std::fmax(a.w, b.w)};
}

// The box around a point grown by margin on every side, joined to box.
inline float4 includePoint(float4 box, float2 p, float margin) {
    return unionBox(box, {p.x - margin, p.y - margin, p.x + margin, p.y + margin});
}

inline float4 grownBox(float4 box, float margin) {
    return {box.x - margin, box.y - margin, box.z + margin, box.w + margin};
}

// Edges count as inside.
inline bool boxContains(float4 box, float2 p) {
    return p.x >= box.x && p.x <= box.z && p.y >= box.y && p.y <= box.w;
}

// ---- segments and polygons -------------------------------------------------------------

struct SegmentHit {
    float distance = 0;  // from the query point to the closest point
    float t = 0;         // 0..1 along the segment
    float2 closest;
};

inline SegmentHit closestOnSegment(float2 p, float2 a, float2 b) {
    const float2 ab = b - a;
    const float lengthSquared = dot(ab, ab);
    const float t = clamp(dot(p - a, ab) / (lengthSquared > 0.000001f ? lengthSquared : 0.000001f), 0.0f, 1.0f);
    const float2 closest = a + ab * t;
    return {length(p - closest), t, closest};
}

// Counts above the array's capacity are clamped, so a corrupt record cannot make the
// shader read past a fixed-size point array.
inline std::int32_t boundedCount(std::int32_t count, std::int32_t capacity) {
    return count < 0 ? 0 : (count > capacity ? capacity : count);
}

// Even-odd rule over the closed polygon points[0..count).
inline bool polygonContains(const float2* points, std::int32_t count, float2 p) {
    bool inside = false;
    for (std::int32_t i = 0, j = count - 1; i < count; j = i++) {
        const float2 a = points[j];
        const float2 b = points[i];
        if ((p.y < b.y) != (p.y < a.y) && p.x < (p.y - a.y) * (b.x - a.x) / (b.y - a.y) + a.x) {
            inside = !inside;
        }
    }
    return inside;
}

// Distance to the nearest edge of the closed polygon (1e9 for an empty one).
inline float polygonDistance(const float2* points, std::int32_t count, float2 p) {
    float best = 1e9f;
    for (std::int32_t i = 0, j = count - 1; i < count; j = i++) {
        const float d = closestOnSegment(p, points[j], points[i]).distance;
        if (d < best) best = d;
    }
    return best;
}

// Signed distance to the closed polygon, positive inside.
inline float signedDistanceInside(const float2* points, std::int32_t count, float2 p) {
    const float d = polygonDistance(points, count, p);
    return polygonContains(points, count, p) ? d : -d;
}

}  // namespace plsh::planar
