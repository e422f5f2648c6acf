#include "engine/colorscience/shader_matrix.h"

namespace plab::colorscience {
namespace {

plsh::float3 column(const Mat3& m, int col) {
    return {static_cast<float>(m.m[0][col]), static_cast<float>(m.m[1][col]), static_cast<float>(m.m[2][col])};
}

}  // namespace

plsh::float3x3 toShaderMatrix(const Mat3& m) { return {column(m, 0), column(m, 1), column(m, 2)}; }

}  // namespace plab::colorscience
