#include "app/cameras/stream/bt709_encoder.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>

namespace lumetra {

namespace {

// BT.709: Y' = 0.2126 R + 0.7152 G + 0.0722 B, Cb = (B - Y') / 1.8556, Cr = (R - Y') / 1.5748,
// on 0..255 inputs. Scaled by 10000 the weights are whole numbers, so with the limited-range
// scales (219 for Y, 224 for chroma, over 255) each value is a ratio of integers that can be
// rounded exactly. Chroma is computed from the sum over four pixels (one 2x2 block).
constexpr std::int64_t kYScale = 255 * 10000;
constexpr std::int64_t kCbScale = 4 * 255 * 18556;  // four pixels, 255 levels, 2 * (1 - 0.0722) * 10000
constexpr std::int64_t kCrScale = 4 * 255 * 15748;  // four pixels, 255 levels, 2 * (1 - 0.2126) * 10000

struct Rgb {
    std::int32_t r;
    std::int32_t g;
    std::int32_t b;
};

Rgb unpack(std::uint32_t word) {
    return {static_cast<std::int32_t>((word >> 16) & 0xFF), static_cast<std::int32_t>((word >> 8) & 0xFF),
            static_cast<std::int32_t>(word & 0xFF)};
}

// round(x) = floor(x + 1/2) for the non-negative ratios below; the divisors are constants,
// so the compiler turns each division into a multiplication.
std::uint8_t lumaOf(Rgb c) {
    const std::int64_t weighted = 2126 * c.r + 7152 * c.g + 722 * c.b;  // 10000 * Y', 0..2550000
    return static_cast<std::uint8_t>(16 + (219 * weighted + kYScale / 2) / kYScale);
}

// 10000 * (B - Y') and 10000 * (R - Y') of one pixel.
std::int64_t blueDifference(Rgb c) { return 9278 * c.b - 2126 * c.r - 7152 * c.g; }
std::int64_t redDifference(Rgb c) { return 7874 * c.r - 7152 * c.g - 722 * c.b; }

// Cb or Cr from the difference summed over four pixels: 128 + 224 * sum / scale, rounded.
// The sum is at least -scale / 2, so the numerator stays positive.
std::uint8_t chromaOf(std::int64_t differenceSum, std::int64_t scale) {
    return static_cast<std::uint8_t>((128 * scale + 224 * differenceSum + scale / 2) / scale);
}

}  // namespace

YCbCr bt709Limited(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    const Rgb c{r, g, b};
    return {lumaOf(c), chromaOf(4 * blueDifference(c), kCbScale), chromaOf(4 * redDifference(c), kCrScale)};
}

void xrgbToBt709I420(std::span<const std::uint32_t> pixels, std::int32_t width, std::int32_t height,
                     std::span<std::uint8_t> out) {
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    const std::size_t chromaWidth = (w + 1) / 2;
    const std::size_t chromaHeight = (h + 1) / 2;
    if (width < 1 || height < 1 || pixels.size() < w * h || out.size() < w * h + 2 * chromaWidth * chromaHeight) {
        throw std::invalid_argument("xrgbToBt709I420: the buffers do not fit the picture size");
    }
    std::uint8_t* luma = out.data();
    std::uint8_t* cb = luma + w * h;
    std::uint8_t* cr = cb + chromaWidth * chromaHeight;

    for (std::size_t i = 0; i < w * h; ++i) luma[i] = lumaOf(unpack(pixels[i]));

    for (std::size_t cy = 0; cy < chromaHeight; ++cy) {
        const std::uint32_t* top = pixels.data() + 2 * cy * w;
        const std::uint32_t* bottom = pixels.data() + std::min(2 * cy + 1, h - 1) * w;
        for (std::size_t cx = 0; cx < chromaWidth; ++cx) {
            const std::size_t left = 2 * cx;
            const std::size_t right = std::min(left + 1, w - 1);
            const Rgb block[4] = {unpack(top[left]), unpack(top[right]), unpack(bottom[left]), unpack(bottom[right])};
            std::int64_t blue = 0;
            std::int64_t red = 0;
            for (const Rgb& c : block) {
                blue += blueDifference(c);
                red += redDifference(c);
            }
            cb[cy * chromaWidth + cx] = chromaOf(blue, kCbScale);
            cr[cy * chromaWidth + cx] = chromaOf(red, kCrScale);
        }
    }
}

void xrgbToRgb24(std::span<const std::uint32_t> pixels, std::span<std::uint8_t> out) {
    if (out.size() < 3 * pixels.size()) throw std::invalid_argument("xrgbToRgb24: the output is too small");
    std::uint8_t* rgb = out.data();
    for (const std::uint32_t word : pixels) {
        *rgb++ = static_cast<std::uint8_t>(word >> 16);
        *rgb++ = static_cast<std::uint8_t>(word >> 8);
        *rgb++ = static_cast<std::uint8_t>(word);
    }
}

}  // namespace lumetra
