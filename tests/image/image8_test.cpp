// Image8 holds width * height * 3 bytes by construction; every reader relies on it.

#include "engine/image/image8.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace plab::pipeline {
namespace {

// 4 * 3 pixels of 3 bytes make 36, all zero for black. One zero dimension is enough to make a
// picture empty, and it is accepted, unlike a negative one.
TEST(Image8, BlackPictureOfTheGivenSize) {
    const Image8 image(4, 3);
    EXPECT_EQ(image.width(), 4);
    EXPECT_EQ(image.height(), 3);
    EXPECT_EQ(image.pixelCount(), 12u);
    EXPECT_EQ(image.pixels(), std::vector<std::uint8_t>(36, 0));
    EXPECT_FALSE(image.empty());
    EXPECT_TRUE(Image8().empty());
    EXPECT_TRUE(Image8(0, 7).empty());
    EXPECT_TRUE(Image8(9, 0).empty());
}

// The byte count must be exact: 2x1 needs 6, so 5 and 7 are both refused. For -1x-1 the product is
// 3, which matches the 3 bytes given, so the signs need a check of their own.
TEST(Image8, RefusesBytesThatDoNotMatchItsSize) {
    EXPECT_NO_THROW(Image8(2, 1, {1, 2, 3, 4, 5, 6}));
    const struct {
        std::int32_t width;
        std::int32_t height;
        std::size_t bytes;
    } cases[] = {{2, 1, 5}, {2, 1, 7}, {4, 4, 47}, {2, 2, 3}, {0, 5, 3}, {-3, 2, 0}, {-1, -1, 3}};
    for (const auto& c : cases) {
        EXPECT_THROW(Image8(c.width, c.height, std::vector<std::uint8_t>(c.bytes)), std::invalid_argument)
            << c.width << "x" << c.height << " with " << c.bytes;
    }
    EXPECT_THROW(Image8(-1, 4), std::invalid_argument);
}

TEST(Image8, ResizeKeepsTheInvariant) {
    Image8 image(8, 8);
    image.resize(3, 5);
    EXPECT_EQ(image.width(), 3);
    EXPECT_EQ(image.height(), 5);
    EXPECT_EQ(image.pixels().size(), 45u);
    // The size has to be checked before any member changes, or the dimensions and bytes would
    // disagree after the throw.
    EXPECT_THROW(image.resize(-2, 5), std::invalid_argument);
    EXPECT_EQ(image.width(), 3) << "a refused resize changes nothing";
    EXPECT_EQ(image.pixels().size(), 45u);
}

// The offset is (y * width + x) * 3 + channel: at(1, 1)[0] is (3 + 1) * 3 = 12.
TEST(Image8, AtAddressesRowsTopToBottom) {
    Image8 image(3, 2, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17});
    EXPECT_EQ(image.at(0, 0)[0], 0);
    EXPECT_EQ(image.at(2, 0)[2], 8);
    EXPECT_EQ(image.at(1, 1)[0], 12);
    // Writes into the picture's own bytes, at (3 + 2) * 3 + 1 = 16.
    image.at(2, 1)[1] = 99;
    EXPECT_EQ(image.pixels()[16], 99);
}

}  // namespace
}  // namespace plab::pipeline
