#include "engine/colorscience/mat3.h"

namespace plab::colorscience {

Mat3 Mat3::identity() { return diagonal({1.0, 1.0, 1.0}); }

Mat3 Mat3::diagonal(const Vec3& d) {
    Mat3 r;
    for (int i = 0; i < 3; ++i) r.m[i][i] = d[i];
    return r;
}

Mat3 operator*(const Mat3& a, const Mat3& b) {
    Mat3 r;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            r.m[row][col] = a.m[row][0] * b.m[0][col] + a.m[row][1] * b.m[1][col] + a.m[row][2] * b.m[2][col];
    return r;
}

Vec3 operator*(const Mat3& a, const Vec3& v) {
    Vec3 r{};
    for (int row = 0; row < 3; ++row) r[row] = a.m[row][0] * v[0] + a.m[row][1] * v[1] + a.m[row][2] * v[2];
    return r;
}

Mat3 operator*(const Mat3& a, double s) {
    Mat3 r = a;
    for (auto& row : r.m)
        for (double& e : row) e *= s;
    return r;
}

Mat3 operator+(const Mat3& a, const Mat3& b) {
    Mat3 r;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) r.m[row][col] = a.m[row][col] + b.m[row][col];
    return r;
}

Mat3 operator-(const Mat3& a, const Mat3& b) { return a + b * -1.0; }

Mat3 inverse(const Mat3& a) {
    const auto& m = a.m;
    // Cofactor C[r][c]; the inverse is the transposed cofactor matrix over the determinant.
    auto cofactor = [&m](int r, int c) {
        const int r0 = (r + 1) % 3, r1 = (r + 2) % 3;
        const int c0 = (c + 1) % 3, c1 = (c + 2) % 3;
        return m[r0][c0] * m[r1][c1] - m[r0][c1] * m[r1][c0];
    };
    const double det = m[0][0] * cofactor(0, 0) + m[0][1] * cofactor(0, 1) + m[0][2] * cofactor(0, 2);
    Mat3 r;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) r.m[row][col] = cofactor(col, row) / det;
    return r;
}

}  // namespace plab::colorscience
