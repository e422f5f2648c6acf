#include "engine/colorscience/daylight.h"

#include <algorithm>
#include <cmath>

namespace plab::colorscience {

Chromaticity daylightChromaticity(double kelvin) {
    const double t = std::clamp(kelvin, kDaylightMinKelvin, kDaylightMaxKelvin);
    const double t2 = t * t, t3 = t2 * t;
    const double x = t <= 7000.0 ? -4.6070e9 / t3 + 2.9678e6 / t2 + 99.11 / t + 0.244063
                                 : -2.0064e9 / t3 + 1.9018e6 / t2 + 247.48 / t + 0.237040;
    return {x, -3.0 * x * x + 2.87 * x - 0.275};
}

Chromaticity offsetFromDaylightLocus(double kelvin, double offset) {
    // Clamp first: if both one-mired neighbours fell beyond the same end of the locus
    // they would clamp to one point and leave no direction to step along.
    const double t = std::clamp(kelvin, kDaylightMinKelvin, kDaylightMaxKelvin);
    const ChromaticityUv centre = xyToUv(daylightChromaticity(t));
    if (offset == 0.0) return uvToXy(centre);

    const double mired = 1e6 / t;
    const ChromaticityUv warmer = xyToUv(daylightChromaticity(1e6 / (mired + 1.0)));
    const ChromaticityUv cooler = xyToUv(daylightChromaticity(1e6 / (mired - 1.0)));
    const double du = warmer.u - cooler.u, dv = warmer.v - cooler.v;
    const double length = std::hypot(du, dv);
    double nu = -dv / length, nv = du / length;
    if (du / length < 0.0) {
        nu = -nu;
        nv = -nv;
    }
    return uvToXy({centre.u + offset * nu, centre.v + offset * nv});
}

}  // namespace plab::colorscience
