#include "engine/core/image_scale.h"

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
    Image8 out;
    if (image.empty()) return out;
    const std::int64_t width = image.width, height = image.height;
    if (image.pixels.size() < static_cast<std::size_t>(width * height * 3)) return out;
    const ImageSize size = fittedSize(image.width, image.height, maxWidth, maxHeight);
    if (size.width <= 0) return out;

    out.width = size.width;
    out.height = size.height;
    out.pixels.resize(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height) * 3);
    std::uint8_t* dst = out.pixels.data();
    for (std::int64_t y = 0; y < size.height; ++y) {
        const std::int64_t sourceRow = height * y / size.height;
        const std::uint8_t* row = image.pixels.data() + sourceRow * width * 3;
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
