#include "app/tracking/detection_bitmap.h"

#include <algorithm>

namespace lumetra {

BitmapSize detectionBitmapSize(std::int32_t imageWidth, std::int32_t imageHeight) {
    const std::int64_t longest = std::max({std::int64_t{imageWidth}, std::int64_t{imageHeight},
                                           std::int64_t{kDetectionLongSide}});
    const std::int64_t width = std::int64_t{imageWidth} * kDetectionLongSide / longest;
    const std::int64_t height = std::int64_t{imageHeight} * kDetectionLongSide / longest;
    return {static_cast<std::int32_t>(width / 4 * 4), static_cast<std::int32_t>(height)};
}

std::optional<GreyBitmap> detectionBitmap(const plab::pipeline::Image8& image) {
    GreyBitmap bitmap;
    if (!detectionBitmap(image, bitmap)) return std::nullopt;
    return bitmap;
}

bool detectionBitmap(const plab::pipeline::Image8& image, GreyBitmap& bitmap) {
    if (image.empty()) return false;
    const BitmapSize size = detectionBitmapSize(image.width(), image.height());
    if (size.width < kDetectionMinSide || size.height < kDetectionMinSide) return false;
    bitmap.width = size.width;
    bitmap.height = size.height;
    bitmap.pixels.resize(std::size_t(size.width) * size.height);
    std::uint8_t* out = bitmap.pixels.data();
    for (std::int32_t i = 0; i < size.height; ++i) {
        const std::int64_t sourceRow = std::int64_t{i} * image.height() / size.height;
        const std::uint8_t* row = image.data() + sourceRow * image.width() * 3;
        for (std::int32_t j = 0; j < size.width; ++j) {
            const std::uint8_t* p = row + std::int64_t{j} * image.width() / size.width * 3;
            *out++ = static_cast<std::uint8_t>((77u * p[0] + 150u * p[1] + 29u * p[2]) >> 8);
        }
    }
    return true;
}

std::optional<ChosenFace> largestFace(std::span<const BitmapFace> faces, std::int32_t imageWidth,
                                      std::int32_t imageHeight, std::int32_t bitmapWidth, std::int32_t bitmapHeight) {
    if (bitmapWidth <= 0 || bitmapHeight <= 0) return std::nullopt;
    const auto bw = static_cast<std::uint32_t>(bitmapWidth);
    const auto bh = static_cast<std::uint32_t>(bitmapHeight);
    std::optional<ChosenFace> best;
    std::int64_t bestArea = 0;
    for (std::size_t i = 0; i < faces.size(); ++i) {
        const BitmapFace& face = faces[i];
        if (!face.readable || face.x >= bw || face.y >= bh) continue;
        const std::int64_t right = std::int64_t{face.x} + std::min(face.width, bw - face.x);
        const std::int64_t bottom = std::int64_t{face.y} + std::min(face.height, bh - face.y);
        const FaceBox box{static_cast<std::int32_t>(std::int64_t{face.x} * imageWidth / bitmapWidth),
                          static_cast<std::int32_t>(std::int64_t{face.y} * imageHeight / bitmapHeight),
                          static_cast<std::int32_t>(right * imageWidth / bitmapWidth),
                          static_cast<std::int32_t>(bottom * imageHeight / bitmapHeight)};
        const std::int64_t area = std::int64_t{box.height()} * box.width();
        if (area > bestArea) {
            bestArea = area;
            best = ChosenFace{box, i};
        }
    }
    return best;
}

}  // namespace lumetra
