#pragma once

#include <array>

namespace plab::pipeline {

// Exact sRGB decoding of every byte value, worked out once: the same floats as
// srgbDecode(byte / 255), without three pow calls per pixel.
const std::array<float, 256>& decodedBytes();

}  // namespace plab::pipeline
