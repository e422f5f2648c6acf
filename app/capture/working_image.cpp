/*
 * Works out the size a camera frame is reduced to and copies the frame into an RGB image of a
 * given size by nearest sampling, checking the sample's layout before any of its bytes are read.
 */
#include "app/capture/working_image.h"

#include <cstdlib>

#include "app/capture_api/capture_codes.h"
#include "libyuv/convert_from_argb.h"

namespace lumetra {

plab::pipeline::ImageSize workingSize(std::int32_t width, std::int32_t height) {
    return plab::pipeline::fittedSize(width, height, kWorkingWidth, kWorkingHeight);
}

void fitSample(const CameraSample& sample, std::int32_t outWidth, std::int32_t outHeight,
               plab::pipeline::Image8& image) {
    const std::int64_t w = sample.width;
    const std::int64_t h = sample.height;
    const std::int64_t stride = sample.stride;
    const std::int64_t pitch = std::llabs(stride);
    if (w <= 0 || h <= 0 || outWidth <= 0 || outHeight <= 0 || pitch < 4 * w) {
        throw CameraFailure(kInvalidMediaType, "a camera frame has no usable rows");
    }
    // The last row needs no padding after its pixels, so only the rows before it count with their
    // full pitch.
    if (pitch * (h - 1) + 4 * w > static_cast<std::int64_t>(sample.bytes.size())) {
        throw CameraFailure(kBufferTooSmall, "a camera frame is shorter than its size says");
    }
    // With a negative stride the top row is stored last: stride -2560 and 480 rows start at byte
    // 2560 * 479, and adding the stride then walks back towards byte 0.
    const std::uint8_t* base = sample.bytes.data() + (stride < 0 ? pitch * (h - 1) : 0);

    image.resize(outWidth, outHeight);
    std::uint8_t* out = image.data();
    if (w == outWidth && h == outHeight) {
        // Nothing to sample: every row is only reordered, B, G, R, X to R, G, B.
        libyuv::ARGBToRAW(base, static_cast<int>(stride), out, outWidth * 3, outWidth, outHeight);
        return;
    }
    // The source column of each output column, worked out once per frame rather than per pixel.
    thread_local std::vector<std::int32_t> columns;
    columns.resize(static_cast<std::size_t>(outWidth));
    // Byte offsets, not pixel numbers: from 1280 to 640 wide, x = 3 gives 4 * 6 = 24.
    for (std::int64_t x = 0; x < outWidth; ++x) columns[static_cast<std::size_t>(x)] = static_cast<std::int32_t>(4 * (w * x / outWidth));
    for (std::int64_t y = 0; y < outHeight; ++y) {
        const std::uint8_t* row = base + (h * y / outHeight) * stride;
        for (const std::int32_t column : columns) {
            const std::uint8_t* pixel = row + column;
            *out++ = pixel[2];
            *out++ = pixel[1];
            *out++ = pixel[0];
        }
    }
}

}  // namespace lumetra
