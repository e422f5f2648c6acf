#include "engine/colorscience/rec709.h"

namespace plab::colorscience {

Mat3 normalizedPrimaryMatrix(Chromaticity red, Chromaticity green, Chromaticity blue, Chromaticity white) {
    const Vec3 r = xyToXyz(red, 1.0), g = xyToXyz(green, 1.0), b = xyToXyz(blue, 1.0);
    const Mat3 primaries{{{{r[0], g[0], b[0]}, {r[1], g[1], b[1]}, {r[2], g[2], b[2]}}}};
    // Channel weights that make the sum of the three columns the white point.
    const Vec3 weights = inverse(primaries) * xyToXyz(white, 1.0);
    return primaries * Mat3::diagonal(weights);
}

// Function-local statics give thread-safe one-time initialisation; the capture thread
// and the window thread may both ask first.
const Mat3& rec709ToXyz() {
    static const Mat3 matrix = normalizedPrimaryMatrix(kRec709Red, kRec709Green, kRec709Blue, kD65);
    return matrix;
}

const Mat3& xyzToRec709() {
    static const Mat3 matrix = inverse(rec709ToXyz());
    return matrix;
}

}  // namespace plab::colorscience
