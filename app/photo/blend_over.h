#pragma once
// A colour byte with straight alpha laid over an opaque background byte, rounded to the
// nearest: how a transparent photo shows on the preview's checkerboard, and the white that
// transparent areas become in a JPEG.

#include <cstdint>

namespace lumetra {

constexpr std::uint8_t blendOver(std::uint32_t colour, std::uint32_t alpha, std::uint32_t background) {
    return static_cast<std::uint8_t>(((255 - alpha) * background + colour * alpha + 127) / 255);
}

}  // namespace lumetra
