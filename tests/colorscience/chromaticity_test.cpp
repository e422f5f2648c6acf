#include "engine/colorscience/chromaticity.h"

#include <gtest/gtest.h>

#include "engine/colorscience/rec709.h"

namespace plab::colorscience {
namespace {

TEST(Chromaticity, UvRoundTripReturnsTheInput) {
    const Chromaticity cases[] = {kD65, kRec709Red, kRec709Green, kRec709Blue, {0.45, 0.41}, {0.25, 0.25}};
    for (const Chromaticity& c : cases) {
        const Chromaticity back = uvToXy(xyToUv(c));
        EXPECT_NEAR(back.x, c.x, 1e-14) << c.x << ", " << c.y;
        EXPECT_NEAR(back.y, c.y, 1e-14) << c.x << ", " << c.y;
    }
}

TEST(Chromaticity, D65InCie1960Ucs) {
    // Published CIE 1976 u'v' of D65 (CIE 15:2004): u' = 0.1978, v' = 0.4683; the 1960
    // UCS has u = u', v = 2/3 v'.
    const ChromaticityUv uv = xyToUv(kD65);
    EXPECT_NEAR(uv.u, 0.1978, 5e-5);
    EXPECT_NEAR(uv.v * 1.5, 0.4683, 5e-5);
}

TEST(Chromaticity, XyzRoundTripKeepsChromaticityAndLuminance) {
    const Vec3 xyz = xyToXyz({0.4, 0.35}, 2.5);
    EXPECT_DOUBLE_EQ(xyz[1], 2.5);
    EXPECT_DOUBLE_EQ(xyz[0], 2.5 * 0.4 / 0.35);
    EXPECT_DOUBLE_EQ(xyz[2], 2.5 * 0.25 / 0.35);
    const Chromaticity back = xyzToXy(xyz);
    EXPECT_NEAR(back.x, 0.4, 1e-15);
    EXPECT_NEAR(back.y, 0.35, 1e-15);
}

TEST(Rec709, MatchesThePublishedSrgbMatrix) {
    // IEC 61966-2-1 (sRGB), linear RGB to XYZ, published to four decimals.
    const double published[3][3] = {{0.4124, 0.3576, 0.1805}, {0.2126, 0.7152, 0.0722}, {0.0193, 0.1192, 0.9505}};
    const Mat3& m = rec709ToXyz();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(m.m[r][c], published[r][c], 5e-5) << "row " << r << " col " << c;
}

TEST(Rec709, WhiteMapsToD65) {
    const Vec3 white = rec709ToXyz() * Vec3{1, 1, 1};
    const Vec3 d65 = xyToXyz(kD65, 1.0);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(white[i], d65[i], 1e-12);
    // IEC 61966-2-1 gives the reference white as XYZ (0.9505, 1.0000, 1.0890).
    EXPECT_NEAR(white[0], 0.9505, 1e-4);
    EXPECT_NEAR(white[1], 1.0, 1e-12);
    EXPECT_NEAR(white[2], 1.0890, 1e-4);
}

TEST(Rec709, InverseUndoesForward) {
    const Mat3 product = xyzToRec709() * rec709ToXyz();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(product.m[r][c], r == c ? 1.0 : 0.0, 1e-12);
    // The cached matrices are the same objects on every call.
    EXPECT_EQ(&rec709ToXyz(), &rec709ToXyz());
}

TEST(Rec709, PrimariesLandOnTheirChromaticities) {
    // Each column of a normalised primary matrix is that primary's XYZ.
    const Mat3 npm = normalizedPrimaryMatrix({0.7, 0.3}, {0.2, 0.7}, {0.1, 0.1}, {0.33, 0.33});
    const Chromaticity expected[] = {{0.7, 0.3}, {0.2, 0.7}, {0.1, 0.1}};
    for (int c = 0; c < 3; ++c) {
        const Chromaticity p = xyzToXy({npm.m[0][c], npm.m[1][c], npm.m[2][c]});
        EXPECT_NEAR(p.x, expected[c].x, 1e-12) << "primary " << c;
        EXPECT_NEAR(p.y, expected[c].y, 1e-12) << "primary " << c;
    }
    const Vec3 white = npm * Vec3{1, 1, 1};
    EXPECT_NEAR(white[1], 1.0, 1e-12);
    EXPECT_NEAR(xyzToXy(white).x, 0.33, 1e-12);
}

}  // namespace
}  // namespace plab::colorscience
