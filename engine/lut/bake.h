#pragma once
// Baking a style into a 3D LUT ("Export look"): the per-pixel grade evaluated on a lattice
// of sRGB-encoded colours, with the style's own LUT on top.

#include <cstdint>

#include "engine/lut/cube.h"
#include "engine/style/style.h"

namespace plab::lut {

inline constexpr std::int32_t kDefaultBakeSize = 33;

// Everything that depends on a pixel's position or neighbourhood (vignette, bloom,
// halation, highlight recovery, detail, grain, skin work, makeup) and the scene
// correction are left out. lut is the style's loaded LUT or null; size is clamped to
// kMinCubeSize..kMaxCubeSize. The result has an empty title.
CubeLut bakeStyle(const style::Style& style, const CubeLut* lut, std::int32_t size);

}  // namespace plab::lut
