#pragma once
// The auto correction's view of a camera frame: a regular grid of decoded pixels.

#include <cstdint>

#include "engine/analysis/auto_result.h"
#include "engine/image/image8.h"

namespace plab::analysis {

// Pixel spacing of the grid: about 64 samples along the longer side; every pixel of an
// image under 128 pixels on its longer side.
std::int32_t sampleGridStep(std::int32_t width, std::int32_t height);

// One sample per grid pixel, starting half a step in from the top-left corner, row by
// row, left to right; the colour is the pixel's sRGB bytes decoded exactly to linear
// light. An empty image, or one whose pixel buffer is shorter than its size says, gives
// no samples.
AutoSampleFrame sampleGrid(const pipeline::Image8& image);

}  // namespace plab::analysis
