#pragma once
// The linear Rec.709 RGB space (sRGB primaries, D65 white) in which the pipeline works,
// and its relation to CIE XYZ.

#include "engine/colorscience/chromaticity.h"

namespace plab::colorscience {

inline constexpr Chromaticity kRec709Red{0.64, 0.33};
inline constexpr Chromaticity kRec709Green{0.30, 0.60};
inline constexpr Chromaticity kRec709Blue{0.15, 0.06};

// RGB-to-XYZ normalised primary matrix (SMPTE RP 177): columns are the primaries' XYZ,
// scaled so that RGB (1, 1, 1) lands on the white with Y = 1.
Mat3 normalizedPrimaryMatrix(Chromaticity red, Chromaticity green, Chromaticity blue, Chromaticity white);

// Built once on first use and shared; safe to call from any thread.
const Mat3& rec709ToXyz();
const Mat3& xyzToRec709();

}  // namespace plab::colorscience
