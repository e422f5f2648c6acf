#include "engine/image/image_scale.h"

#include <algorithm>
#include <cstddef>

namespace plab::pipeline {

ImageSize fittedSize(std::int32_t width, std::int32_t height, std::int32_t maxWidth, std::int32_t maxHeight) {
    if (width <= 0 || height <= 0 || maxWidth <= 0 || maxHeight <= 0) return {};
    if (width <= maxWidth && height <= maxHeight) return {width, height};
    const std::int64_t w = width, h = height, mw = maxWidth, mh = maxHeight;
    // maxWidth / width <= maxHeight / height, without division: the width limits.
    if (mw * h <= mh * w) return {maxWidth, static_cast<std::int32_t>(std::max<std::int64_t>(1, h * mw / w))};
    return {static_cast<std::int32_t>(std::max<std::int64_t>(1, w * mh / h)), maxHeight};
}

Image8 fitNearest(const Image8& image, std::int32_t maxWidth, std::int32_t maxHeight) {
    if (image.empty()) return {};
    const ImageSize size = fittedSize(image.width(), image.height(), maxWidth, maxHeight);
    if (size.width <= 0) return {};

    const std::int64_t width = image.width(), height = image.height();
    Image8 out(size.width, size.height);
    std::uint8_t* dst = out.data();
    for (std::int64_t y = 0; y < size.height; ++y) {
        const std::uint8_t* row = image.data() + (height * y / size.height) * width * 3;
        for (std::int64_t x = 0; x < size.width; ++x) {
            const std::uint8_t* p = row + (width * x / size.width) * 3;
            *dst++ = p[0];
            *dst++ = p[1];
            *dst++ = p[2];
        }
    }
    return out;
}

}  // namespace plab::pipeline
