#include "engine/colorscience/chromaticity.h"

namespace plab::colorscience {

Vec3 xyToXyz(Chromaticity c, double Y) { return {Y * c.x / c.y, Y, Y * (1.0 - c.x - c.y) / c.y}; }

Chromaticity xyzToXy(const Vec3& xyz) {
    const double sum = xyz[0] + xyz[1] + xyz[2];
    return {xyz[0] / sum, xyz[1] / sum};
}

ChromaticityUv xyToUv(Chromaticity c) {
    const double d = -2.0 * c.x + 12.0 * c.y + 3.0;
    return {4.0 * c.x / d, 6.0 * c.y / d};
}

Chromaticity uvToXy(ChromaticityUv c) {
    const double d = 2.0 * c.u - 8.0 * c.v + 4.0;
    return {3.0 * c.u / d, 2.0 * c.v / d};
}

}  // namespace plab::colorscience
