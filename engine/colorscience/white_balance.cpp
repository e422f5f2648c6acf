#include "engine/colorscience/white_balance.h"

#include "engine/colorscience/cat16.h"
#include "engine/colorscience/daylight.h"
#include "engine/colorscience/rec709.h"

namespace plab::colorscience {
namespace {

// 10^6 / 6504: the mired value of the neutral slider position.
constexpr double kNeutralMired = 153.75153751537516;
constexpr double kMiredPerSliderUnit = 0.6;
constexpr double kUcsPerTintUnit = -0.0002;

}  // namespace

Chromaticity whiteBalanceTarget(WhiteBalanceSliders sliders) {
    const double mired = kMiredPerSliderUnit * sliders.temperature + kNeutralMired;
    // Far beyond the cold end the mired value reaches zero or below, where 10^6 / mired
    // would flip to a warm temperature; such values are as cold as the locus goes.
    const double kelvin = mired > 0.0 ? 1e6 / mired : kDaylightMaxKelvin;
    return offsetFromDaylightLocus(kelvin, kUcsPerTintUnit * sliders.tint);
}

Mat3 whiteBalanceMatrix(WhiteBalanceSliders sliders) {
    // The round trip through uv mirrors how the target is built, so that neutral sliders
    // adapt a white to exactly itself.
    static const Chromaticity reference = uvToXy(xyToUv(daylightChromaticity(6504.0)));
    const Mat3 adaptation = cat16Adaptation(reference, whiteBalanceTarget(sliders));
    return xyzToRec709() * adaptation * rec709ToXyz();
}

}  // namespace plab::colorscience
