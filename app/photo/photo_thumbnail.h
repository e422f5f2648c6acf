#pragma once
// The preview of a photo: fitted into 1200 x 1200, transparency shown over a checkerboard.

#include <cstdint>
#include <vector>

#include "engine/image/image8.h"

namespace lumetra {

inline constexpr std::int32_t kPhotoThumbnailSide = 1200;

struct PhotoThumbnail {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> pixels;  // 4 bytes per pixel: B, G, R, 0, rows top to bottom
};

// Nearest-neighbour scaling (no filtering, so it is cheap and exact to test) to the size
// fittedSize gives for 1200 x 1200. An alpha vector that does not hold one byte per pixel is
// ignored; an empty image gives an empty thumbnail.
PhotoThumbnail photoThumbnail(const plab::pipeline::Image8& image, const std::vector<std::uint8_t>& alpha);

}  // namespace lumetra
