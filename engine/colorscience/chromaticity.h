#pragma once
// Conversions between CIE XYZ, CIE 1931 xy chromaticity and CIE 1960 UCS uv. The uv
// plane is where distances across the daylight locus are measured.

#include "engine/colorscience/mat3.h"

namespace plab::colorscience {

struct Chromaticity {
    double x = 0;
    double y = 0;
};

struct ChromaticityUv {
    double u = 0;
    double v = 0;
};

inline constexpr Chromaticity kD65{0.3127, 0.3290};

// XYZ of a chromaticity at luminance Y.
Vec3 xyToXyz(Chromaticity c, double Y);
Chromaticity xyzToXy(const Vec3& xyz);
ChromaticityUv xyToUv(Chromaticity c);
Chromaticity uvToXy(ChromaticityUv c);

}  // namespace plab::colorscience
