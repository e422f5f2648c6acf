#pragma once
// CAT16 chromatic adaptation (Li et al. 2017): von Kries scaling in the CAT16 cone space.

#include "engine/colorscience/chromaticity.h"

namespace plab::colorscience {

// The published CAT16 matrix from XYZ to cone responses.
const Mat3& cat16();

// XYZ-to-XYZ matrix that carries a surface seen under white `from` to its appearance
// under white `to`. Full adaptation (degree of adaptation 1).
Mat3 cat16Adaptation(Chromaticity from, Chromaticity to);

}  // namespace plab::colorscience
