#pragma once
// A face's rectangle in image pixels.

#include <cstdint>

namespace lumetra {

// right and bottom are the far edges: the box holds the pixels left <= x < right and
// top <= y < bottom.
struct FaceBox {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    std::int32_t width() const { return right - left; }
    std::int32_t height() const { return bottom - top; }
    friend bool operator==(const FaceBox&, const FaceBox&) = default;
};

}  // namespace lumetra
