#include "engine/colorscience/cat16.h"

#include <gtest/gtest.h>

#include "engine/colorscience/daylight.h"

namespace plab::colorscience {
namespace {

TEST(Cat16, IsThePublishedMatrix) {
    // M16 from Li, Li, Wang, Zu, Luo, Cui, Melgosa, Brill, Pointer: "Comprehensive colour
    // solutions: CAM16, CAT16 and CAM16-UCS", Color Research & Application 42 (2017).
    const double published[3][3] = {
        {0.401288, 0.650173, -0.051461}, {-0.250268, 1.204414, 0.045854}, {-0.002079, 0.048952, 0.953127}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(cat16().m[r][c], published[r][c]) << "row " << r << " col " << c;
}

TEST(Cat16, EqualEnergyWhiteHasEqualConeResponses) {
    // CAT16's rows each sum to 1, so illuminant E (X = Y = Z) gives equal cone responses.
    const Vec3 cones = cat16() * Vec3{1, 1, 1};
    for (double c : cones) EXPECT_NEAR(c, 1.0, 1e-12);
}

TEST(Cat16, AdaptationCarriesOneWhiteOntoTheOther) {
    struct Case {
        Chromaticity from, to;
    };
    const Case cases[] = {
        {kD65, daylightChromaticity(5003)},
        {daylightChromaticity(5003), kD65},
        {kD65, {0.4476, 0.4074}},  // illuminant A
        {kD65, kD65},
    };
    for (const Case& c : cases) {
        const Vec3 adapted = cat16Adaptation(c.from, c.to) * xyToXyz(c.from, 1.0);
        const Vec3 target = xyToXyz(c.to, 1.0);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(adapted[i], target[i], 1e-12) << c.to.x << ", " << c.to.y;
    }
}

TEST(Cat16, SameWhiteIsTheIdentityAndReverseUndoes) {
    const Chromaticity warm = daylightChromaticity(4500);
    const Mat3 same = cat16Adaptation(kD65, kD65);
    const Mat3 roundTrip = cat16Adaptation(warm, kD65) * cat16Adaptation(kD65, warm);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(same.m[r][c], r == c ? 1.0 : 0.0, 1e-12);
            EXPECT_NEAR(roundTrip.m[r][c], r == c ? 1.0 : 0.0, 1e-12);
        }
}

}  // namespace
}  // namespace plab::colorscience
