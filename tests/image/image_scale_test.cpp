#include "engine/image/image_scale.h"

#include <gtest/gtest.h>

#include "tests/support/test_images.h"

#include <cstdint>

namespace plab::pipeline {
namespace {

using lumetra::testing::coordinateImage;

TEST(FittedSize, FitsWithinTheLimitKeepingTheAspect) {
    struct Case {
        int width, height;
        ImageSize fitted;
    };
    constexpr Case kCases[] = {
        {1280, 720, {640, 360}},
        {1920, 1080, {640, 360}},
        {960, 960, {480, 480}},
        {4032, 3024, {640, 480}},
        {3024, 4032, {360, 480}},
        {640, 480, {640, 480}},  // fits: unchanged
        {320, 240, {320, 240}},  // never enlarged
        {700, 100, {640, 91}},   // 100 * 640 / 700 = 91.4
        {4000, 5, {640, 1}},     // a side below one pixel becomes 1
        {5, 4000, {1, 480}},
        // Sizes where the floating-point scale w * (640 / w) lands a hair below 640 and a
        // plain truncation would lose a column or row.
        {1077, 500, {640, 297}},
        {500, 537, {446, 480}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        const ImageSize size = fittedSize(c.width, c.height, 640, 480);
        EXPECT_EQ(size.width, c.fitted.width);
        EXPECT_EQ(size.height, c.fitted.height);
    }
}

TEST(FittedSize, NonPositiveSizesGiveNothing) {
    EXPECT_EQ(fittedSize(0, 480, 640, 480), ImageSize{});
    EXPECT_EQ(fittedSize(640, -1, 640, 480), ImageSize{});
    EXPECT_EQ(fittedSize(640, 480, 0, 480), ImageSize{});
    EXPECT_EQ(fittedSize(640, 480, 640, -5), ImageSize{});
}

TEST(FitNearest, PicksTheNearestSourcePixelByIntegerArithmetic) {
    const Image8 source = coordinateImage(10, 4);
    const Image8 out = fitNearest(source, 4, 4);  // 10 x 4 -> 4 x 1 (4 * 4 / 10 = 1.6)
    ASSERT_EQ(out.width(), 4);
    ASSERT_EQ(out.height(), 1);
    ASSERT_EQ(out.pixels().size(), 12u);
    // Columns 10 * x / 4 = 0, 2, 5, 7; row 4 * 0 / 1 = 0.
    const std::uint8_t expected[] = {0, 0, 0, 2, 0, 2, 5, 0, 5, 7, 0, 7};
    for (std::size_t i = 0; i < 12; ++i) EXPECT_EQ(out.pixels()[i], expected[i]) << i;
}

TEST(FitNearest, RowsTooAreTakenByIntegerDivision) {
    const Image8 out = fitNearest(coordinateImage(4, 10), 4, 4);  // 4 x 10 -> 1 x 4
    ASSERT_EQ(out.width(), 1);
    ASSERT_EQ(out.height(), 4);
    // Rows 10 * y / 4 = 0, 2, 5, 7 of column 0.
    const std::uint8_t expected[] = {0, 0, 0, 0, 2, 2, 0, 5, 5, 0, 7, 7};
    ASSERT_EQ(out.pixels().size(), 12u);
    for (std::size_t i = 0; i < 12; ++i) EXPECT_EQ(out.pixels()[i], expected[i]) << i;
}

TEST(FitNearest, HalvesByTakingEveryOtherPixel) {
    const Image8 out = fitNearest(coordinateImage(200, 100), 100, 100);
    ASSERT_EQ(out.width(), 100);
    ASSERT_EQ(out.height(), 50);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            const std::uint8_t* p = out.data() + (y * out.width() + x) * 3;
            ASSERT_EQ(p[0], 2 * x);
            ASSERT_EQ(p[1], 2 * y);
        }
}

TEST(FitNearest, PictureThatFitsComesBackUnchanged) {
    const Image8 source = coordinateImage(64, 48);
    const Image8 out = fitNearest(source, 640, 480);
    EXPECT_EQ(out.width(), 64);
    EXPECT_EQ(out.height(), 48);
    EXPECT_EQ(out.pixels(), source.pixels());
}

TEST(FitNearest, UnusableInputGivesAnEmptyImage) {
    EXPECT_TRUE(fitNearest(Image8{}, 640, 480).empty());
    EXPECT_TRUE(fitNearest(Image8(0, 10), 640, 480).empty());
    EXPECT_TRUE(fitNearest(coordinateImage(10, 10), 0, 480).empty());
    EXPECT_TRUE(fitNearest(coordinateImage(10, 10), 640, -1).empty());
}

}  // namespace
}  // namespace plab::pipeline
