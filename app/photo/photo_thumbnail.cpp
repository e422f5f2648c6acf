/*
 * Walks the thumbnail's pixels in row order, picks one source pixel for each, and blends its
 * colour over a two-grey checkerboard by its alpha, turning R, G, B into B, G, R on the way.
 */
#include "app/photo/photo_thumbnail.h"

#include "app/photo/blend_over.h"
#include "engine/image/image_scale.h"

namespace lumetra {

PhotoThumbnail photoThumbnail(const plab::pipeline::Image8& image, const std::vector<std::uint8_t>& alpha) {
    if (image.empty()) return {};
    const std::int64_t width = image.width();
    const std::int64_t height = image.height();
    const bool transparent = alpha.size() == image.pixelCount();

    const plab::pipeline::ImageSize size =
        plab::pipeline::fittedSize(image.width(), image.height(), kPhotoThumbnailSide, kPhotoThumbnailSide);
    PhotoThumbnail thumbnail;
    thumbnail.width = size.width;
    thumbnail.height = size.height;
    thumbnail.pixels.resize(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height) * 4);

    std::uint8_t* out = thumbnail.pixels.data();
    for (std::int64_t y = 0; y < size.height; ++y) {
        // Integer division rounds down, so the result stays below height: with 2400 rows shown as
        // 1200, row 1199 reads row 2398.
        const std::int64_t sourceY = y * height / size.height;
        for (std::int64_t x = 0; x < size.width; ++x, out += 4) {
            const std::size_t source = static_cast<std::size_t>(sourceY * width + x * width / size.width);
            const std::uint8_t* rgb = image.data() + source * 3;
            const std::uint32_t a = transparent ? alpha[source] : 255;
            // Squares are 12 thumbnail pixels wide, whatever the photo's size: x 12, y 0 gives
            // 121, and x 12, y 12 gives 92.
            const std::uint32_t grey = (x / 12 + y / 12) % 2 == 1 ? 121 : 92;
            out[0] = blendOver(rgb[2], a, grey);
            out[1] = blendOver(rgb[1], a, grey);
            out[2] = blendOver(rgb[0], a, grey);
            out[3] = 0;
        }
    }
    return thumbnail;
}

}  // namespace lumetra
