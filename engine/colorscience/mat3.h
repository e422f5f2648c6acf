#pragma once
// A small 3x3 double matrix for colour-space algebra. Colour matrices are built once per
// grade change, so double precision costs nothing and keeps round trips exact to ~1e-15.

#include <array>

namespace plab::colorscience {

// An XYZ or RGB triple.
using Vec3 = std::array<double, 3>;

// Row-major: m[row][col].
struct Mat3 {
    std::array<std::array<double, 3>, 3> m{};

    static Mat3 identity();
    static Mat3 diagonal(const Vec3& d);
};

Mat3 operator*(const Mat3& a, const Mat3& b);
Vec3 operator*(const Mat3& a, const Vec3& v);
// Element by element, for blending matrices.
Mat3 operator*(const Mat3& a, double s);
Mat3 operator+(const Mat3& a, const Mat3& b);
Mat3 operator-(const Mat3& a, const Mat3& b);

// Cofactors over the determinant. There is no singularity check: every caller passes a
// colour matrix, and those are invertible by construction.
Mat3 inverse(const Mat3& a);

}  // namespace plab::colorscience
