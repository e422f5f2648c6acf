#pragma once
// Hands a double colour matrix to the per-pixel code, which works in float columns.

#include "engine/colorscience/mat3.h"
#include "engine/core/shading_types.h"

namespace plab::colorscience {

// Column k of the result is column k of `m`, each element rounded to float.
plsh::float3x3 toShaderMatrix(const Mat3& m);

}  // namespace plab::colorscience
