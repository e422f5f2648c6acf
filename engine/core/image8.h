#pragma once
// An 8-bit RGB picture: rows top to bottom, R, G, B per pixel, sRGB-encoded, no padding.

#include <cstdint>
#include <vector>

namespace plab::pipeline {

struct Image8 {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 3 bytes

    bool empty() const { return width <= 0 || height <= 0; }
};

}  // namespace plab::pipeline
