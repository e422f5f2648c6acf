#include "engine/makeup/splines.h"

#include <algorithm>
#include <cmath>

#include "engine/makeup/makeup_geometry.h"

namespace plab::face {

using namespace plsh::planar;
using plsh::float2;

float2 catmullRom(float2 p0, float2 p1, float2 p2, float2 p3, float t) {
    const float t2 = t * t;
    const float t3 = t2 * t;
    return 0.5f * (2.0f * p1 + (p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                   (3.0f * p1 - p0 - 3.0f * p2 + p3) * t3);
}

std::vector<float2> closedSpline(std::span<const float2> points) {
    const std::size_t n = points.size();
    if (n <= 2) return {points.begin(), points.end()};
    const std::size_t perSegment = n <= kClosedSplineCapacity ? std::min<std::size_t>(4, kClosedSplineCapacity / n) : 1;

    std::vector<float2> curve;
    curve.reserve(std::min(n * perSegment, kClosedSplineCapacity));
    for (std::size_t i = 0; i < n; ++i) {
        const float2 p0 = points[(i + n - 1) % n];
        const float2 p1 = points[i];
        const float2 p2 = points[(i + 1) % n];
        const float2 p3 = points[(i + 2) % n];
        for (std::size_t j = 0; j < perSegment; ++j) {
            if (curve.size() == kClosedSplineCapacity) return curve;
            curve.push_back(catmullRom(p0, p1, p2, p3, static_cast<float>(j) / static_cast<float>(perSegment)));
        }
    }
    return curve;
}

std::vector<float2> openSpline(std::span<const float2> points, std::size_t count) {
    const std::size_t n = points.size();
    if (n <= 1) return {points.begin(), points.end()};
    // A single sample has no spacing to spread over; it is the curve's start.
    if (count <= 1) return std::vector<float2>(count, points.front());

    const auto at = [&](std::ptrdiff_t i) {
        return points[static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(i, 0, static_cast<std::ptrdiff_t>(n) - 1))];
    };
    std::vector<float2> curve;
    curve.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const float u = static_cast<float>(i) * static_cast<float>(n - 1) / static_cast<float>(count - 1);
        const auto g = std::min(static_cast<std::ptrdiff_t>(n) - 2, static_cast<std::ptrdiff_t>(std::floor(u)));
        const float t = u - static_cast<float>(g);
        curve.push_back(catmullRom(at(g - 1), at(g), at(g + 1), at(g + 2), t));
    }
    return curve;
}

}  // namespace plab::face
