#include "engine/colorscience/white_balance.h"

#include <cmath>

#include <gtest/gtest.h>

#include "engine/colorscience/daylight.h"
#include "engine/colorscience/rec709.h"

namespace plab::colorscience {
namespace {

Vec3 whiteUnder(WhiteBalanceSliders sliders) { return whiteBalanceMatrix(sliders) * Vec3{1, 1, 1}; }

TEST(WhiteBalanceMatrix, NeutralSlidersAreTheIdentity) {
    const Mat3 m = whiteBalanceMatrix({0, 0});
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(m.m[r][c], r == c ? 1.0 : 0.0, 1e-9) << "row " << r << " col " << c;
}

TEST(WhiteBalanceMatrix, SlidersMoveWhiteTheWayTheirNamesSay) {
    struct Case {
        const char* name;
        WhiteBalanceSliders sliders;
        bool (*holds)(const Vec3& rgb);
    };
    const Case cases[] = {
        {"warm", {100, 0}, [](const Vec3& c) { return c[0] > c[1] && c[1] > c[2]; }},
        {"half warm", {50, 0}, [](const Vec3& c) { return c[0] > c[1] && c[1] > c[2]; }},
        {"cool", {-100, 0}, [](const Vec3& c) { return c[2] > c[1] && c[1] > c[0]; }},
        {"magenta", {0, 100}, [](const Vec3& c) { return c[1] < c[0] && c[1] < c[2]; }},
        {"green", {0, -100}, [](const Vec3& c) { return c[1] > c[0] && c[1] > c[2]; }},
    };
    for (const Case& c : cases) {
        const Vec3 white = whiteUnder(c.sliders);
        EXPECT_TRUE(c.holds(white)) << c.name << ": " << white[0] << ", " << white[1] << ", " << white[2];
    }
}

TEST(WhiteBalanceMatrix, StrongerSlidersMoveFurther) {
    EXPECT_GT(whiteUnder({100, 0})[0], whiteUnder({50, 0})[0]);
    EXPECT_LT(whiteUnder({100, 0})[2], whiteUnder({50, 0})[2]);
}

TEST(WhiteBalanceMatrix, CarriesWhiteToTheTargetChromaticity) {
    // The adaptation starts from 6504 K daylight, a hair away from the Rec.709 white, so
    // the picture's white lands on the target only to about 1e-4.
    for (const WhiteBalanceSliders s : {WhiteBalanceSliders{100, 0}, {-60, 40}, {30, -100}}) {
        const Chromaticity landed = xyzToXy(rec709ToXyz() * whiteUnder(s));
        const Chromaticity target = whiteBalanceTarget(s);
        EXPECT_NEAR(landed.x, target.x, 2e-4) << s.temperature << ", " << s.tint;
        EXPECT_NEAR(landed.y, target.y, 2e-4) << s.temperature << ", " << s.tint;
    }
}

TEST(WhiteBalanceTarget, TemperatureFollowsTheMiredScale) {
    struct Case {
        float temperature;
        double kelvin;
    };
    // 0 is 6504 K; each slider unit is 0.6 mired, positive towards warm.
    const Case cases[] = {{0, 6504.0}, {100, 1e6 / (1e6 / 6504.0 + 60.0)}, {-100, 1e6 / (1e6 / 6504.0 - 60.0)}};
    for (const Case& c : cases) {
        const Chromaticity target = whiteBalanceTarget({c.temperature, 0});
        const Chromaticity locus = daylightChromaticity(c.kelvin);
        EXPECT_NEAR(target.x, locus.x, 1e-12) << c.temperature;
        EXPECT_NEAR(target.y, locus.y, 1e-12) << c.temperature;
    }
    // The extremes as quoted for the interface: about 4678 K and 10667 K.
    EXPECT_NEAR(1e6 / (1e6 / 6504.0 + 60.0), 4678, 1);
    EXPECT_NEAR(1e6 / (1e6 / 6504.0 - 60.0), 10667, 1);
}

TEST(WhiteBalanceTarget, TintMovesAcrossTheLocus) {
    for (float tint : {100.0f, -100.0f, 25.0f}) {
        const ChromaticityUv neutral = xyToUv(whiteBalanceTarget({0, 0}));
        const ChromaticityUv tinted = xyToUv(whiteBalanceTarget({0, tint}));
        EXPECT_NEAR(std::hypot(tinted.u - neutral.u, tinted.v - neutral.v), 0.0002 * std::abs(tint), 1e-12) << tint;
        // Positive tint is magenta, below the locus in uv.
        EXPECT_EQ(tinted.v < neutral.v, tint > 0) << tint;
    }
}

TEST(WhiteBalanceTarget, FarOutOfRangeSlidersStayOnTheLocusEnds) {
    // Beyond about -256 the mired value would pass zero and flip to a warm white.
    const Chromaticity coldest = daylightChromaticity(kDaylightMaxKelvin);
    const Chromaticity warmest = daylightChromaticity(kDaylightMinKelvin);
    for (float temperature : {-256.25f, -300.0f, -1e6f}) {
        const Chromaticity target = whiteBalanceTarget({temperature, 0});
        EXPECT_NEAR(target.x, coldest.x, 1e-12) << temperature;
        EXPECT_NEAR(target.y, coldest.y, 1e-12) << temperature;
    }
    const Chromaticity target = whiteBalanceTarget({1e6f, 0});
    EXPECT_NEAR(target.x, warmest.x, 1e-12);
    const Vec3 white = whiteUnder({-1000, 50});
    for (double c : white) EXPECT_TRUE(std::isfinite(c));
}

}  // namespace
}  // namespace plab::colorscience
