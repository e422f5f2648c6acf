#include "engine/colorscience/daylight.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

namespace plab::colorscience {
namespace {

struct DaylightCase {
    const char* name;
    double kelvin;
    double x, y;
};

TEST(DaylightLocus, MatchesPublishedCieIlluminants) {
    // CIE 15:2004, chromaticities of the D illuminants. The tabulated values come from
    // the daylight spectra; the locus polynomial reproduces x to a few 1e-5 and y to
    // about 1e-4. D75 is on the far side of the 7000 K switch between the two formulas.
    const DaylightCase cases[] = {
        {"D50", 5003, 0.34567, 0.35850},
        {"D55", 5503, 0.33242, 0.34743},
        {"D65", 6504, 0.31271, 0.32902},
        {"D75", 7504, 0.29902, 0.31485},
    };
    for (const DaylightCase& c : cases) {
        const Chromaticity xy = daylightChromaticity(c.kelvin);
        EXPECT_NEAR(xy.x, c.x, 5e-5) << c.name;
        EXPECT_NEAR(xy.y, c.y, 2e-4) << c.name;
    }
    // The neutral slider white, to the four decimals it is quoted with.
    const Chromaticity neutral = daylightChromaticity(6504);
    EXPECT_NEAR(neutral.x, 0.3127, 5e-5);
    EXPECT_NEAR(neutral.y, 0.3291, 5e-5);
}

TEST(DaylightLocus, ClampsToTheDefinedRange) {
    const double clamped[][2] = {{3000, 4000}, {0, 4000}, {-500, 4000}, {30000, 25000}, {INFINITY, 25000}};
    for (const auto& [kelvin, limit] : clamped) {
        const Chromaticity a = daylightChromaticity(kelvin), b = daylightChromaticity(limit);
        EXPECT_EQ(a.x, b.x) << kelvin;
        EXPECT_EQ(a.y, b.y) << kelvin;
    }
}

TEST(DaylightLocus, FormulasMeetAt7000K) {
    const Chromaticity below = daylightChromaticity(7000), above = daylightChromaticity(7000.001);
    EXPECT_NEAR(below.x, above.x, 1e-4);
}

double ucsDistance(Chromaticity a, Chromaticity b) {
    const ChromaticityUv p = xyToUv(a), q = xyToUv(b);
    return std::hypot(p.u - q.u, p.v - q.v);
}

TEST(DaylightLocus, ZeroOffsetIsTheLocusPoint) {
    const Chromaticity onLocus = offsetFromDaylightLocus(5500, 0.0), direct = daylightChromaticity(5500);
    EXPECT_NEAR(onLocus.x, direct.x, 1e-15);
    EXPECT_NEAR(onLocus.y, direct.y, 1e-15);
}

TEST(DaylightLocus, OffsetIsPerpendicularAndPositiveGoesGreen) {
    for (double kelvin : {4000.0, 5000.0, 6504.0, 9000.0, 25000.0}) {
        for (double offset : {0.02, -0.02, 0.005}) {
            const Chromaticity centre = daylightChromaticity(kelvin);
            const Chromaticity moved = offsetFromDaylightLocus(kelvin, offset);
            EXPECT_NEAR(ucsDistance(centre, moved), std::abs(offset), 1e-12) << kelvin << " K, " << offset;

            // Perpendicular to the locus: no component along the local tangent (at the
            // clamped ends the direction comes from a one-sided chord, a milliradian off).
            const ChromaticityUv c = xyToUv(centre), m = xyToUv(moved);
            const ChromaticityUv warm = xyToUv(daylightChromaticity(std::max(kelvin * 0.999, kDaylightMinKelvin)));
            const ChromaticityUv cool = xyToUv(daylightChromaticity(std::min(kelvin * 1.001, kDaylightMaxKelvin)));
            const double tu = warm.u - cool.u, tv = warm.v - cool.v;
            const double along = ((m.u - c.u) * tu + (m.v - c.v) * tv) / std::hypot(tu, tv);
            EXPECT_NEAR(along, 0.0, 2e-3 * std::abs(offset)) << kelvin << " K, " << offset;

            // Above the locus in uv is the green side.
            EXPECT_EQ(m.v > c.v, offset > 0) << kelvin << " K, " << offset;
        }
    }
}

TEST(DaylightLocus, OffsetOutsideTheRangeStaysFinite) {
    // Both one-mired neighbours of 3000 K clamp to 4000 K; the offset still has a direction.
    for (double kelvin : {3000.0, 100000.0}) {
        const Chromaticity moved = offsetFromDaylightLocus(kelvin, 0.01);
        EXPECT_TRUE(std::isfinite(moved.x) && std::isfinite(moved.y)) << kelvin;
        const double limit = kelvin < kDaylightMinKelvin ? kDaylightMinKelvin : kDaylightMaxKelvin;
        EXPECT_NEAR(ucsDistance(moved, daylightChromaticity(limit)), 0.01, 1e-12) << kelvin;
    }
}

}  // namespace
}  // namespace plab::colorscience
