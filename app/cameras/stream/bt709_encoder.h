#pragma once
// Graded pictures to BT.709 limited-range YCbCr 4:2:0, the form `lumetra-cli live` writes
// its YUV4MPEG2 output in. libyuv encodes only BT.601 (and full-range JPEG), so this one
// conversion is written by hand, in exact integer arithmetic: every value is the BT.709
// formula rounded half up, with no approximation of the coefficients.

#include <cstdint>
#include <span>

namespace lumetra {

struct YCbCr {
    std::uint8_t y = 0;
    std::uint8_t cb = 0;
    std::uint8_t cr = 0;

    bool operator==(const YCbCr&) const = default;
};

// One colour: Y in 16..235, Cb and Cr in 16..240.
YCbCr bt709Limited(std::uint8_t r, std::uint8_t g, std::uint8_t b);

// `pixels` holds height rows of width words 0x00RRGGBB (in memory B, G, R, 0). Fills `out`,
// which must hold the I420 layout with stride = width (a luma plane, then ceil(width/2) by
// ceil(height/2) Cb and Cr planes). Chroma is the mean over each 2x2 block; a block cut by an
// odd right or bottom edge repeats its last column or row.
void xrgbToBt709I420(std::span<const std::uint32_t> pixels, std::int32_t width, std::int32_t height,
                     std::span<std::uint8_t> out);

// The same pixels as R, G, B bytes, rows top to bottom; `out` holds 3 bytes a pixel.
void xrgbToRgb24(std::span<const std::uint32_t> pixels, std::span<std::uint8_t> out);

}  // namespace lumetra
