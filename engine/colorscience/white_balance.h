#pragma once
// The white-balance sliders. A temperature/tint pair names a target white on or beside
// the daylight locus; the correction is a CAT16 adaptation from 6504 K daylight to that
// target, expressed as a matrix on linear Rec.709 RGB.

#include "engine/colorscience/chromaticity.h"

namespace plab::colorscience {

// Slider units: -100..100 in the interface; the zones pass half their slider value.
struct WhiteBalanceSliders {
    float temperature = 0;
    float tint = 0;
};

// Temperature 0 is 6504 K and +-100 moves +-60 mired (+100 is about 4678 K, warmer);
// tint +-100 moves 0.02 UCS units across the locus, positive towards magenta.
Chromaticity whiteBalanceTarget(WhiteBalanceSliders sliders);

// Linear Rec.709 RGB correction that maps 6504 K daylight onto the sliders' target.
// Both sliders 0 give the identity up to rounding.
Mat3 whiteBalanceMatrix(WhiteBalanceSliders sliders);

}  // namespace plab::colorscience
