#include "engine/colorscience/cat16.h"

namespace plab::colorscience {

const Mat3& cat16() {
    static const Mat3 matrix{{{{0.401288, 0.650173, -0.051461},
                               {-0.250268, 1.204414, 0.045854},
                               {-0.002079, 0.048952, 0.953127}}}};
    return matrix;
}

Mat3 cat16Adaptation(Chromaticity from, Chromaticity to) {
    static const Mat3 inverseCat16 = inverse(cat16());
    const Vec3 coneFrom = cat16() * xyToXyz(from, 1.0);
    const Vec3 coneTo = cat16() * xyToXyz(to, 1.0);
    const Mat3 scale = Mat3::diagonal({coneTo[0] / coneFrom[0], coneTo[1] / coneFrom[1], coneTo[2] / coneFrom[2]});
    return inverseCat16 * scale * cat16();
}

}  // namespace plab::colorscience
