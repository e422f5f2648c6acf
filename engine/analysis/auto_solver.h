#pragma once
// The automatic correction: white balance, exposure, tone and per-hue saturation proposed
// from a short burst of camera sample frames. The solver reasons in Oklab on the raw
// camera colours and keeps no state.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/analysis/auto_result.h"
#include "engine/colorscience/mat3.h"

namespace plab::analysis {

// Proposes slider values for the burst. Empty frames are ignored; without any sample the
// result has no slot set.
AutoResult solveAuto(const std::vector<AutoSampleFrame>& frames);

// ---- The steps, exposed so that they can be checked one by one -------------------------

// The illuminant seen in one frame, or nothing when too few near-neutral pixels exist or
// they are too colourful to be lit grey. neutralShare is the share of near-neutral samples
// in the last pass that ran (0 for an empty frame).
struct IlluminantEstimate {
    std::optional<colorscience::Vec3> illuminant;  // linear camera RGB, luminance about 1
    double neutralShare = 0;
};
IlluminantEstimate estimateIlluminant(std::span<const AutoSample> frame);

// The grid point of the white-balance sliders that makes the illuminant most neutral, and
// the Oklab chroma left at that point (chromaAfter).
struct WhiteBalanceSolution {
    std::int32_t temperature = 0;
    std::int32_t tint = 0;
    double chroma = 0;
};
WhiteBalanceSolution solveWhiteBalance(const colorscience::Vec3& illuminant);

// Oklab chroma of m * colour brought to luminance 0.5, so that only its hue and
// saturation count; 1e9 when the result has no positive luminance.
double chromaAfter(const colorscience::Mat3& m, const colorscience::Vec3& colour);

}  // namespace plab::analysis
