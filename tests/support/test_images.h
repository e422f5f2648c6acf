#pragma once
// Small synthetic pictures for tests.

#include <cstdint>

#include "engine/image/image8.h"

namespace lumetra::testing {

// Pixel (x, y) holds R = x, G = y, B = x + y (all mod 256), so any output pixel names the
// source pixel it came from.
inline plab::pipeline::Image8 coordinateImage(int width, int height) {
    plab::pipeline::Image8 image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = image.at(x, y);
            p[0] = static_cast<std::uint8_t>(x);
            p[1] = static_cast<std::uint8_t>(y);
            p[2] = static_cast<std::uint8_t>(x + y);
        }
    }
    return image;
}

}  // namespace lumetra::testing
