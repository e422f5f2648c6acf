#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "engine/analysis/sample_grid.h"
#include "tests/support/test_images.h"

namespace plab::analysis {
namespace {

using pipeline::Image8;

using lumetra::testing::coordinateImage;

// The sRGB decoding curve written out in double precision, independent of the engine's.
float decoded(int byte) {
    const double v = byte / 255.0;
    return static_cast<float>(v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
}

TEST(SampleGridStep, AboutSixtyFourAlongTheLongerSide) {
    struct Case {
        int width, height, step;
    };
    constexpr Case kCases[] = {
        {640, 480, 10}, {480, 640, 10}, {1920, 1080, 30}, {200, 100, 3},
        {128, 1, 2},    {127, 127, 1},  {64, 48, 1},       {1, 1, 1},
    };
    for (const Case& c : kCases) EXPECT_EQ(sampleGridStep(c.width, c.height), c.step) << c.width << "x" << c.height;
}

// A 200 x 100 picture has step 3 and starts at pixel 1: columns 1, 4, ..., 199 and rows
// 1, 4, ..., 97, row by row.
TEST(SampleGrid, VisitsTheGridRowByRow) {
    const AutoSampleFrame samples = sampleGrid(coordinateImage(200, 100));
    constexpr int kColumns = 67, kRows = 33;
    ASSERT_EQ(samples.size(), static_cast<std::size_t>(kColumns * kRows));
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            const int x = 1 + 3 * column, y = 1 + 3 * row;
            const AutoSample& s = samples[static_cast<std::size_t>(row * kColumns + column)];
            ASSERT_NEAR(s.colour.x, decoded(x), 2e-7f) << x << ", " << y;
            ASSERT_NEAR(s.colour.y, decoded(y), 2e-7f) << x << ", " << y;
            ASSERT_NEAR(s.colour.z, decoded((x + y) % 256), 2e-7f) << x << ", " << y;
        }
    }
}

TEST(SampleGrid, SmallPicturesAreSampledCompletely) {
    const AutoSampleFrame samples = sampleGrid(coordinateImage(3, 2));
    ASSERT_EQ(samples.size(), 6u);
    EXPECT_EQ(samples[0].colour.x, 0.0f);
    EXPECT_NEAR(samples[4].colour.x, decoded(1), 2e-7f);  // second row, second column
    EXPECT_NEAR(samples[4].colour.y, decoded(1), 2e-7f);
}

// Both branches of the curve and their meeting point (10/255 is below 0.04045, 11/255 above).
TEST(SampleGrid, DecodesSrgbExactly) {
    for (const int byte : {0, 1, 10, 11, 128, 254, 255}) {
        const Image8 image{1, 1, {static_cast<std::uint8_t>(byte), 0, 255}};
        const AutoSampleFrame samples = sampleGrid(image);
        ASSERT_EQ(samples.size(), 1u);
        EXPECT_NEAR(samples[0].colour.x, decoded(byte), 2e-7f) << byte;
        EXPECT_EQ(samples[0].colour.y, 0.0f);
        EXPECT_EQ(samples[0].colour.z, 1.0f);
    }
}

TEST(SampleGrid, UnusablePicturesGiveNoSamples) {
    const Image8 cases[] = {Image8{}, Image8(0, 5), Image8(5, 0),
                            // Half a step (50) is already below the strip's height.
                            coordinateImage(6400, 10)};
    for (const Image8& image : cases)
        EXPECT_TRUE(sampleGrid(image).empty()) << image.width() << "x" << image.height();
}

}  // namespace
}  // namespace plab::analysis
