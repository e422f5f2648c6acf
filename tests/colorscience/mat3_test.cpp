#include "engine/colorscience/mat3.h"

#include <gtest/gtest.h>

#include "engine/colorscience/shader_matrix.h"

namespace plab::colorscience {
namespace {

// A matrix with determinant 1 whose inverse has whole-number entries, so the expected
// inverse is known exactly.
const Mat3 kA{{{{1, 2, 3}, {0, 1, 4}, {5, 6, 0}}}};
const Mat3 kAInverse{{{{-24, 18, 5}, {20, -15, -4}, {-5, 4, 1}}}};

void expectNear(const Mat3& actual, const Mat3& expected, double tolerance) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(actual.m[r][c], expected.m[r][c], tolerance) << "row " << r << " col " << c;
}

TEST(Mat3, ProductIsRowTimesColumn) {
    const Mat3 b{{{{1, 0, 2}, {0, 1, 0}, {3, 0, 1}}}};
    // Worked by hand: row i of kA times column j of b.
    expectNear(kA * b, Mat3{{{{10, 2, 5}, {12, 1, 4}, {5, 6, 10}}}}, 0.0);
    const Vec3 v = kA * Vec3{1, -1, 2};
    EXPECT_EQ(v, (Vec3{5, 7, -1}));
}

TEST(Mat3, InverseByCofactors) {
    expectNear(inverse(kA), kAInverse, 1e-12);
    expectNear(inverse(kA) * kA, Mat3::identity(), 1e-12);
    // Scaling matters: the determinant divides every cofactor.
    expectNear(inverse(kA * 4.0), kAInverse * 0.25, 1e-12);
}

TEST(Mat3, ElementwiseArithmetic) {
    expectNear(kA + kAInverse - kA, kAInverse, 0.0);
    expectNear(Mat3::identity() * 3.0, Mat3::diagonal({3, 3, 3}), 0.0);
    EXPECT_EQ((Mat3::diagonal({2, 3, 4}) * Vec3{1, 1, 1}), (Vec3{2, 3, 4}));
}

TEST(ShaderMatrix, KeepsColumnsSoApplyingGivesTheSameProduct) {
    const plsh::float3x3 s = toShaderMatrix(kA);
    EXPECT_EQ(s.c0.x, 1.0f);
    EXPECT_EQ(s.c0.y, 0.0f);
    EXPECT_EQ(s.c0.z, 5.0f);
    EXPECT_EQ(s.c2.x, 3.0f);
    EXPECT_EQ(s.c2.y, 4.0f);
    EXPECT_EQ(s.c2.z, 0.0f);

    // The shading code applies c0*v.x + c1*v.y + c2*v.z; that must equal kA * v.
    const Vec3 v{1, -1, 2};
    const Vec3 expected = kA * v;
    const float vx = 1, vy = -1, vz = 2;
    EXPECT_FLOAT_EQ(s.c0.x * vx + s.c1.x * vy + s.c2.x * vz, static_cast<float>(expected[0]));
    EXPECT_FLOAT_EQ(s.c0.y * vx + s.c1.y * vy + s.c2.y * vz, static_cast<float>(expected[1]));
    EXPECT_FLOAT_EQ(s.c0.z * vx + s.c1.z * vy + s.c2.z * vz, static_cast<float>(expected[2]));
}

TEST(ShaderMatrix, RoundsEachElementToFloat) {
    Mat3 m = Mat3::identity();
    m.m[1][0] = 0.1;
    EXPECT_EQ(toShaderMatrix(m).c0.y, 0.1f);
}

}  // namespace
}  // namespace plab::colorscience
