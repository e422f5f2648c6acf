#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "app/cameras/stream/bt709_encoder.h"

namespace lumetra {
namespace {

using ::testing::ElementsAre;

constexpr std::uint32_t xrgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) { return r << 16 | g << 8 | b; }

struct Reference {
    std::uint32_t word;
    YCbCr expected;
};

class ReferenceColours : public ::testing::TestWithParam<Reference> {};

TEST_P(ReferenceColours, MatchBt709LimitedRange) {
    const std::uint32_t w = GetParam().word;
    EXPECT_EQ(bt709Limited(static_cast<std::uint8_t>(w >> 16), static_cast<std::uint8_t>(w >> 8),
                           static_cast<std::uint8_t>(w)),
              GetParam().expected);
    // A flat 2x2 picture encodes to the same values through the plane writer.
    const std::vector<std::uint32_t> flat(4, w);
    std::vector<std::uint8_t> planes(6);
    xrgbToBt709I420(flat, 2, 2, planes);
    const YCbCr& e = GetParam().expected;
    EXPECT_THAT(planes, ElementsAre(e.y, e.y, e.y, e.y, e.cb, e.cr));
}

INSTANTIATE_TEST_SUITE_P(
    Bt709Encoder, ReferenceColours,
    ::testing::Values(Reference{xrgb(255, 255, 255), {235, 128, 128}}, Reference{xrgb(0, 0, 0), {16, 128, 128}},
                      Reference{xrgb(255, 0, 0), {63, 102, 240}}, Reference{xrgb(0, 255, 0), {173, 42, 26}},
                      Reference{xrgb(0, 0, 255), {32, 240, 118}}, Reference{xrgb(0, 255, 255), {188, 154, 16}},
                      Reference{xrgb(255, 0, 255), {78, 214, 230}}, Reference{xrgb(255, 255, 0), {219, 16, 138}},
                      // The unused top byte of the word is ignored.
                      Reference{0xFF000000u | xrgb(0, 0, 0), {16, 128, 128}}));

// The BT.709 formula in floating point, for comparison.
struct Exact {
    double y;
    double cb;
    double cr;
};

Exact formula(double r, double g, double b) {
    const double luma = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    return {16 + 219 * luma / 255, 128 + 224 * (b - luma) / 1.8556 / 255, 128 + 224 * (r - luma) / 1.5748 / 255};
}

// Rounded half up; a value within floating-point noise of a tie may round either way.
void expectRounded(double exact, int actual, const char* what, std::uint32_t word) {
    const double fraction = exact - std::floor(exact);
    if (std::abs(fraction - 0.5) < 1e-9) {
        EXPECT_TRUE(actual == std::floor(exact) || actual == std::floor(exact) + 1)
            << what << " of " << std::hex << word;
    } else {
        EXPECT_EQ(actual, std::floor(exact + 0.5)) << what << " of " << std::hex << word << ": " << exact;
    }
}

TEST(Bt709Encoder, EveryColourOfAGridIsTheFormulaRounded) {
    for (int r = 0; r < 256; r += 15) {
        for (int g = 0; g < 256; g += 15) {
            for (int b = 0; b < 256; b += 15) {
                const YCbCr got = bt709Limited(static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                               static_cast<std::uint8_t>(b));
                const Exact exact = formula(r, g, b);
                const std::uint32_t word = xrgb(r, g, b);
                expectRounded(exact.y, got.y, "Y", word);
                expectRounded(exact.cb, got.cb, "Cb", word);
                expectRounded(exact.cr, got.cr, "Cr", word);
            }
        }
    }
}

TEST(Bt709Encoder, ChromaIsTheMeanOfEachBlock) {
    // Red, green and two blacks: each pixel keeps its luma; the block gets the mean chroma,
    // Cb (102.34 + 41.66 + 128 + 128) / 4 = 100.00 and Cr (240 + 26.27 + 128 + 128) / 4 = 130.57.
    const std::vector<std::uint32_t> block = {xrgb(255, 0, 0), xrgb(0, 255, 0), 0, 0};
    std::vector<std::uint8_t> planes(6);
    xrgbToBt709I420(block, 2, 2, planes);
    EXPECT_THAT(planes, ElementsAre(63, 173, 16, 16, 100, 131));
}

TEST(Bt709Encoder, PlanesAreLumaThenCbThenCr) {
    // 4x4 in four flat 2x2 quadrants: red, green / blue, white.
    const std::uint32_t red = xrgb(255, 0, 0), green = xrgb(0, 255, 0), blue = xrgb(0, 0, 255),
                        white = xrgb(255, 255, 255);
    const std::vector<std::uint32_t> picture = {red,  red,  green, green, red,  red,  green, green,
                                                blue, blue, white, white, blue, blue, white, white};
    std::vector<std::uint8_t> planes(16 + 4 + 4);
    xrgbToBt709I420(picture, 4, 4, planes);
    EXPECT_THAT(planes, ElementsAre(63, 63, 173, 173, 63, 63, 173, 173, 32, 32, 235, 235, 32, 32, 235, 235,  // Y
                                    102, 42, 240, 128,                                                       // Cb
                                    240, 26, 118, 128));                                                     // Cr
}

TEST(Bt709Encoder, OddEdgesRepeatTheirLastColumnAndRow) {
    // 3x3, black but for a red right column: the blocks cut by the right edge hold only
    // red, so they must be fully red, not red diluted with something outside the picture.
    const std::uint32_t red = xrgb(255, 0, 0);
    const std::vector<std::uint32_t> picture = {0, 0, red, 0, 0, red, 0, 0, red};
    std::vector<std::uint8_t> planes(9 + 4 + 4);
    xrgbToBt709I420(picture, 3, 3, planes);
    EXPECT_THAT(planes, ElementsAre(16, 16, 63, 16, 16, 63, 16, 16, 63,  // Y
                                    128, 102, 128, 102,                  // Cb: 2x2
                                    128, 240, 128, 240));                // Cr
}

TEST(Bt709Encoder, BuffersThatDoNotFitAreRefused) {
    std::vector<std::uint32_t> picture(9);
    std::vector<std::uint8_t> planes(16);  // 3x3 needs 17
    EXPECT_THROW(xrgbToBt709I420(picture, 3, 3, planes), std::invalid_argument);
    planes.resize(17);
    EXPECT_THROW(xrgbToBt709I420(std::span(picture).first(8), 3, 3, planes), std::invalid_argument);
    EXPECT_NO_THROW(xrgbToBt709I420(picture, 3, 3, planes));
}

TEST(Rgb24, IsRedGreenBlueBytesInPixelOrder) {
    const std::vector<std::uint32_t> pixels = {0x00102030u, 0xFF405060u};
    std::vector<std::uint8_t> rgb(6);
    xrgbToRgb24(pixels, rgb);
    EXPECT_THAT(rgb, ElementsAre(0x10, 0x20, 0x30, 0x40, 0x50, 0x60));
    std::vector<std::uint8_t> small(5);
    EXPECT_THROW(xrgbToRgb24(pixels, small), std::invalid_argument);
}

}  // namespace
}  // namespace lumetra
