#pragma once
// Bringing a picture down to the working size of the camera path, so that photos can be
// analysed exactly as camera frames are.

#include <cstdint>

#include "engine/image/image8.h"

namespace plab::pipeline {

struct ImageSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool operator==(const ImageSize&) const = default;
};

// The size of width x height scaled by min(maxWidth / width, maxHeight / height, 1), each
// side truncated and at least 1. Integer arithmetic, so the limiting side lands exactly on
// its limit. Non-positive arguments give 0 x 0.
ImageSize fittedSize(std::int32_t width, std::int32_t height, std::int32_t maxWidth, std::int32_t maxHeight);

// The image scaled to fittedSize by nearest sampling: output pixel (x, y) is source pixel
// (width * x / outWidth, height * y / outHeight) in integer division. An image that already
// fits comes back as an identical copy. An empty image or non-positive limits give an empty
// image.
Image8 fitNearest(const Image8& image, std::int32_t maxWidth, std::int32_t maxHeight);

}  // namespace plab::pipeline
