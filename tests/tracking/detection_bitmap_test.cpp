// The detection bitmap's size and pixels, and the choice of the largest face.

#include <gtest/gtest.h>

#include <vector>

#include "app/tracking/detection_bitmap.h"

namespace lumetra {
namespace {

// Builds a pattern in which neighbouring pixels differ, so sampling the wrong one changes the
// grey. Values wrap at 256: the pixel at x = 300, y = 2 holds 44, 2 and 58.
plab::pipeline::Image8 image(std::int32_t width, std::int32_t height) {
    plab::pipeline::Image8 out{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 3)};
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            std::uint8_t* p = out.data() + (std::size_t(y) * width + x) * 3;
            p[0] = static_cast<std::uint8_t>(x);
            p[1] = static_cast<std::uint8_t>(y);
            p[2] = static_cast<std::uint8_t>(x * 7 + y * 3);
        }
    }
    return out;
}

// expected is filled in even where detectable is false: detectionBitmapSize still gives a size for
// an image that detectionBitmap refuses.
struct SizeCase {
    std::int32_t width, height;
    BitmapSize expected;
    bool detectable;
};

TEST(DetectionBitmap, SizeKeepsTheLongerSideAtMost320AndTheWidthAMultipleOf4) {
    // For 479 x 640 the width scales to 239 and drops to 236, the next multiple of 4. Small images
    // are not enlarged. The pairs around the limit show that a side of 32 is accepted, while a
    // height of 31 or a width of 28 is not.
    const SizeCase cases[] = {
        {640, 480, {320, 240}, true},   {1280, 720, {320, 180}, true}, {320, 240, {320, 240}, true},
        {50, 40, {48, 40}, true},       {60, 30, {60, 30}, false},     {35, 200, {32, 200}, true},
        {31, 200, {28, 200}, false},    {480, 640, {240, 320}, true},  {479, 640, {236, 320}, true},
        {641, 481, {320, 240}, true},
        {1000, 100, {320, 32}, true},   {1000, 99, {320, 31}, false},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        EXPECT_EQ(detectionBitmapSize(c.width, c.height), c.expected);
        const std::optional<GreyBitmap> bitmap = detectionBitmap(image(c.width, c.height));
        ASSERT_EQ(bitmap.has_value(), c.detectable);
        if (bitmap) {
            EXPECT_EQ(bitmap->width, c.expected.width);
            EXPECT_EQ(bitmap->height, c.expected.height);
            EXPECT_EQ(bitmap->pixels.size(), std::size_t(c.expected.width) * c.expected.height);
        }
    }
}

TEST(DetectionBitmap, SamplesTheNearestSourcePixelAsWeightedGrey) {
    // This size gives the axes different ratios, 479/236 across and 2 down, so mixing them up
    // would show.
    const plab::pipeline::Image8 source = image(479, 640);
    const GreyBitmap bitmap = *detectionBitmap(source);
    ASSERT_EQ(bitmap.width, 236);
    // The pairs are row, then column. The last bitmap pixel, {319, 235}, maps to source row 638
    // and column 476.
    for (const auto& [i, j] : {std::pair{0, 0}, {1, 1}, {319, 235}, {120, 7}, {17, 200}}) {
        const std::int32_t sy = i * 640 / 320;
        const std::int32_t sx = j * 479 / 236;
        const std::uint8_t* p = source.data() + (std::size_t(sy) * 479 + sx) * 3;
        // The weights add up to 256, so the shift by 8 keeps the result within a byte. Pixel {1,
        // 1} reads source (2, 2) with values 2, 2 and 20: 1034 >> 8 is 4.
        EXPECT_EQ(bitmap.pixels[std::size_t(i) * 236 + j], (77 * p[0] + 150 * p[1] + 29 * p[2]) >> 8)
            << i << ", " << j;
    }
}

TEST(DetectionBitmap, RefusesEmptyImages) {
    EXPECT_FALSE(detectionBitmap(plab::pipeline::Image8{}));
    EXPECT_FALSE(detectionBitmap(plab::pipeline::Image8(0, 100)));
}

BitmapFace face(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) { return {x, y, w, h, true, 0.9f}; }

// Without a box no face may be chosen, and index is then not looked at.
struct ChoiceCase {
    const char* name;
    std::vector<BitmapFace> faces;
    std::optional<FaceBox> box;
    std::size_t index = 0;
};

TEST(LargestFace, ScalesClipsAndPicksTheLargestAreaFirstOnTies) {
    // Larger than the other face in its case, so only the readable flag can rule it out.
    BitmapFace unreadable = face(10, 10, 200, 200);
    unreadable.readable = false;
    // A 640 x 480 image seen as 316 x 240 (x scale 640/316, y scale 2): truncating divisions.
    const ChoiceCase cases[] = {
        {"none", {}, std::nullopt},
        {"one face", {face(100, 50, 60, 80)}, FaceBox{202, 100, 324, 260}, 0},
        {"the larger of two", {face(0, 0, 10, 10), face(100, 50, 60, 80)}, FaceBox{202, 100, 324, 260}, 1},
        {"equal areas: the first", {face(10, 10, 40, 40), face(200, 100, 40, 40)}, FaceBox{20, 20, 101, 100}, 0},
        {"clipped at the right and bottom", {face(300, 200, 100, 100)}, FaceBox{607, 400, 640, 480}, 0},
        {"clipped face loses to a smaller whole one",
         {face(310, 230, 100, 100), face(0, 0, 20, 20)}, FaceBox{0, 0, 40, 40}, 1},
        {"starting outside the bitmap", {face(316, 0, 50, 50), face(0, 240, 50, 50)}, std::nullopt},
        {"unreadable", {unreadable, face(5, 5, 10, 10)}, FaceBox{10, 10, 30, 30}, 1},
        {"zero area", {face(5, 5, 0, 30)}, std::nullopt},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // For "one face", x runs from 100 * 640 / 316 = 202 to 160 * 640 / 316 = 324. Area counts
        // after clipping: the 100 x 100 face at (310, 230) keeps only 6 x 10 pixels and loses to
        // the 20 x 20 one.
        const std::optional<ChosenFace> chosen = largestFace(c.faces, 640, 480, 316, 240);
        ASSERT_EQ(chosen.has_value(), c.box.has_value());
        if (chosen) {
            EXPECT_EQ(chosen->box, *c.box);
            // The index refers to the list as passed in, so skipped faces still count.
            EXPECT_EQ(chosen->index, c.index);
        }
    }
}

}  // namespace
}  // namespace lumetra
