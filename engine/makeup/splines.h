#pragma once
// Uniform Catmull-Rom curves through landmark points. Landmark groups are sparse (20
// lip points, 5 brow points), so the makeup shapes are smoothed through them once per
// frame; the shader then only walks the resulting short polylines.

#include <cstddef>
#include <span>
#include <vector>

#include "engine/core/shading_types.h"

namespace plab::face {

// The most points a closed curve may have: the capacity of the lip curves.
inline constexpr std::size_t kClosedSplineCapacity = 64;

// The uniform Catmull-Rom segment from p1 (t = 0) to p2 (t = 1).
plsh::float2 catmullRom(plsh::float2 p0, plsh::float2 p1, plsh::float2 p2, plsh::float2 p3, float t);

// A closed curve through the closed point list: up to four samples per segment, as many
// as fit in kClosedSplineCapacity points (one per segment for longer lists, stopping at
// the capacity). Two points or fewer come back unchanged.
std::vector<plsh::float2> closedSpline(std::span<const plsh::float2> points);

// Exactly count points along the open curve through the point list, the first and last
// being its end points (end points are repeated as their own neighbours). One point or
// none comes back unchanged.
std::vector<plsh::float2> openSpline(std::span<const plsh::float2> points, std::size_t count);

}  // namespace plab::face
