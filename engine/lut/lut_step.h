#pragma once
// The LUT step of the grade. The renderer applies it to every pixel and the baker to every
// lattice point, so a baked cube matches the rendered picture by construction.

#include "engine/core/shading_types.h"
#include "engine/lut/cube.h"

namespace plab::lut {

// The table's value at an sRGB-encoded colour, clamped to 0..1.
plsh::float3 lookUpLut(const CubeLut& table, plsh::float3 encoded);

// A graded linear colour through the table: encoded to sRGB (negative light as black, the
// code clamped to 0..1), looked up, mixed with the encoded colour by amount (0..1), and
// decoded back to linear light.
plsh::float3 applyLut(plsh::float3 graded, const CubeLut& table, float amount);

}  // namespace plab::lut
