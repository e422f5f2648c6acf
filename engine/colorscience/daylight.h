#pragma once
// The CIE daylight locus: the chromaticities of daylight at a correlated colour
// temperature, and points a given UCS distance to either side of it.

#include "engine/colorscience/chromaticity.h"

namespace plab::colorscience {

// The range over which the CIE daylight formula is defined.
inline constexpr double kDaylightMinKelvin = 4000.0;
inline constexpr double kDaylightMaxKelvin = 25000.0;

// Temperatures outside the defined range are clamped to it.
Chromaticity daylightChromaticity(double kelvin);

// The chromaticity `offset` CIE 1960 UCS units away from the locus point at `kelvin`,
// perpendicular to the locus. Positive offsets go to the green side (higher v),
// negative ones towards magenta.
Chromaticity offsetFromDaylightLocus(double kelvin, double offset);

}  // namespace plab::colorscience
