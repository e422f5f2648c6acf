#include "app/photo/photo_thumbnail.h"

#include <algorithm>

namespace lumetra {

namespace {

// The side scaled by min(1, 1200 / longest side), truncated, at least 1. Integer arithmetic
// gives the exact truncation that a floating-point scale can miss by one (3000 x 0.3).
std::int64_t fittedSide(std::int64_t side, std::int64_t longest) {
    if (longest <= kPhotoThumbnailSide) return side;
    return std::max<std::int64_t>(1, side * kPhotoThumbnailSide / longest);
}

std::uint8_t overBackground(std::uint32_t colour, std::uint32_t alpha, std::uint32_t grey) {
    return static_cast<std::uint8_t>(((255 - alpha) * grey + colour * alpha + 127) / 255);
}

}  // namespace

PhotoThumbnail photoThumbnail(const plab::pipeline::Image8& image, const std::vector<std::uint8_t>& alpha) {
    if (image.empty()) return {};
    const std::int64_t width = image.width();
    const std::int64_t height = image.height();
    const std::size_t pixelCount = static_cast<std::size_t>(width * height);
    const bool transparent = alpha.size() == pixelCount;

    const std::int64_t longest = std::max(width, height);
    const std::int64_t thumbWidth = fittedSide(width, longest);
    const std::int64_t thumbHeight = fittedSide(height, longest);
    PhotoThumbnail thumbnail;
    thumbnail.width = static_cast<std::int32_t>(thumbWidth);
    thumbnail.height = static_cast<std::int32_t>(thumbHeight);
    thumbnail.pixels.resize(static_cast<std::size_t>(thumbWidth * thumbHeight) * 4);

    std::uint8_t* out = thumbnail.pixels.data();
    for (std::int64_t y = 0; y < thumbHeight; ++y) {
        const std::int64_t sourceY = y * height / thumbHeight;
        for (std::int64_t x = 0; x < thumbWidth; ++x, out += 4) {
            const std::size_t source = static_cast<std::size_t>(sourceY * width + x * width / thumbWidth);
            const std::uint8_t* rgb = image.data() + source * 3;
            const std::uint32_t a = transparent ? alpha[source] : 255;
            const std::uint32_t grey = (x / 12 + y / 12) % 2 == 1 ? 121 : 92;
            out[0] = overBackground(rgb[2], a, grey);
            out[1] = overBackground(rgb[1], a, grey);
            out[2] = overBackground(rgb[0], a, grey);
            out[3] = 0;
        }
    }
    return thumbnail;
}

}  // namespace lumetra
