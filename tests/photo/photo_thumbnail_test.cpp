/*
 * Checks the preview that photoThumbnail makes from a picture and an optional alpha: its size,
 * which source pixel each thumbnail pixel shows, the byte order, and how transparency is
 * displayed. Pictures are built in memory and no files are involved. Results are read through
 * bgrxAt, which relies on rows of four-byte pixels without padding between them.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "app/photo/photo_thumbnail.h"
#include "tests/photo/photo_fixtures.h"

namespace lumetra {
namespace {

using plab::pipeline::Image8;
using testing::makeImage8;
using testing::Rgb;

// For tests that look only at dimensions, not at colours.
Image8 blank(int width, int height) { return Image8(width, height); }

// The fourth byte is returned too, so tests can require it to be 0. A position beyond the buffer
// throws through at().
std::array<std::uint8_t, 4> bgrxAt(const PhotoThumbnail& thumbnail, int x, int y) {
    const std::size_t offset = static_cast<std::size_t>(y * thumbnail.width + x) * 4;
    return {thumbnail.pixels.at(offset), thumbnail.pixels.at(offset + 1), thumbnail.pixels.at(offset + 2),
            thumbnail.pixels.at(offset + 3)};
}

TEST(PhotoThumbnail, FitsInto1200By1200) {
    struct Case {
        int width, height, thumbWidth, thumbHeight;
    };
    // The longer side shrinks to 1200 and the other follows, rounded down: 1200 * 1200 / 2401 =
    // 599.75 gives 599. A side that would round to 0 becomes 1, as for 1201 x 1, and 600 x 400 is
    // not enlarged.
    const std::vector<Case> cases = {
        {4000, 3000, 1200, 900}, {3000, 4000, 900, 1200}, {600, 400, 600, 400}, {1200, 1200, 1200, 1200},
        {1201, 1, 1200, 1},      {1, 5000, 1, 1200},      {2401, 1200, 1200, 599},
    };
    for (const Case& c : cases) {
        const PhotoThumbnail thumbnail = photoThumbnail(blank(c.width, c.height), {});
        EXPECT_EQ(thumbnail.width, c.thumbWidth) << c.width << " x " << c.height;
        EXPECT_EQ(thumbnail.height, c.thumbHeight) << c.width << " x " << c.height;
        EXPECT_EQ(thumbnail.pixels.size(), static_cast<std::size_t>(c.thumbWidth) * c.thumbHeight * 4);
    }
}

TEST(PhotoThumbnail, NearestNeighbourInBgrxBytes) {
    // 3600 x 3 becomes 1200 x 1: thumbnail pixel x shows source pixel 3x exactly.
    const Image8 image = makeImage8(3600, 3, [](int x, int y) {
        using Byte = std::uint8_t;
        // Red and green together encode the column and blue the row, so a wrong or averaged source
        // pixel is noticed.
        return Rgb{static_cast<Byte>(x % 251), static_cast<Byte>(x / 251), static_cast<Byte>(y)};
    });
    const PhotoThumbnail thumbnail = photoThumbnail(image, {});
    ASSERT_EQ(thumbnail.width, 1200);
    ASSERT_EQ(thumbnail.height, 1);
    for (int x : {0, 1, 417, 1199}) {
        const int source = 3 * x;
        // For x = 417 the source column is 1251 = 4 * 251 + 247, so the bytes are 0, 4, 247, 0.
        // Blue 0 means the top row was taken.
        EXPECT_EQ(bgrxAt(thumbnail, x, 0), (std::array<std::uint8_t, 4>{0, static_cast<std::uint8_t>(source / 251),
                                                                        static_cast<std::uint8_t>(source % 251), 0}))
            << x;
    }
}

TEST(PhotoThumbnail, TransparencyIsShownOverACheckerboard) {
    const Image8 image = makeImage8(30, 30, [](int, int) { return Rgb{200, 100, 0}; });
    std::vector<std::uint8_t> alpha(900, 0);
    // The picture is not scaled, so thumbnail and source positions agree. The checkerboard squares
    // are 12 pixels wide, which puts this pixel in square (1, 1).
    alpha[13 * 30 + 13] = 128;
    alpha[0 * 30 + 25] = 255;
    const PhotoThumbnail thumbnail = photoThumbnail(image, alpha);
    using Bgrx = std::array<std::uint8_t, 4>;
    EXPECT_EQ(bgrxAt(thumbnail, 0, 0), (Bgrx{92, 92, 92, 0})) << "even square";
    EXPECT_EQ(bgrxAt(thumbnail, 12, 0), (Bgrx{121, 121, 121, 0})) << "odd square";
    EXPECT_EQ(bgrxAt(thumbnail, 11, 12), (Bgrx{121, 121, 121, 0})) << "odd square";
    EXPECT_EQ(bgrxAt(thumbnail, 24, 24), (Bgrx{92, 92, 92, 0})) << "even square";
    // Square (1, 1) is even, grey 92: ((255 - 128) * 92 + c * 128 + 127) / 255.
    EXPECT_EQ(bgrxAt(thumbnail, 13, 13), (Bgrx{46, 96, 146, 0}));
    EXPECT_EQ(bgrxAt(thumbnail, 25, 0), (Bgrx{0, 100, 200, 0})) << "opaque shows the colour";

    // Ten bytes for 900 pixels. Had the first 0 been used, pixel (0, 0) would show grey 92 instead
    // of the colour.
    const std::vector<std::uint8_t> wrongSize(10, 0);
    EXPECT_EQ(bgrxAt(photoThumbnail(image, wrongSize), 0, 0), (Bgrx{0, 100, 200, 0})) << "an unusable alpha is ignored";
}

TEST(PhotoThumbnail, EmptyImageGivesEmptyThumbnail) {
    // One missing dimension is enough: 5 x 0 must also give width 0, not 5.
    for (const Image8& image : {Image8{}, blank(0, 5), blank(5, 0)}) {
        const PhotoThumbnail thumbnail = photoThumbnail(image, {});
        EXPECT_EQ(thumbnail.width, 0);
        EXPECT_TRUE(thumbnail.pixels.empty());
    }
}

}  // namespace
}  // namespace lumetra
