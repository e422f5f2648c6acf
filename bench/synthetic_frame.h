#pragma once
// A deterministic stand-in for a webcam picture, drawn at any size: the same layout in
// fractions of the frame, so every resolution exercises the same effects.

#include <cstdint>

#include "engine/image/image8.h"

namespace lumetra::bench {

// Hue and lightness gradients, a face-like patch of skin tones with shading, a row of
// saturated patches, a clipped window and a warm lamp for the highlight effects, and a
// little sensor-like noise for sharpening and texture to work on.
plab::pipeline::Image8 syntheticFrame(std::int32_t width, std::int32_t height);

}  // namespace lumetra::bench
