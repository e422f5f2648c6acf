#include "app/capture/working_image.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace {

// A BGRX sample whose pixel (x, y) holds B = x, G = y, R = x + y (mod 256).
CameraSample coordinateSample(std::int32_t width, std::int32_t height, bool bottomUp = false) {
    CameraSample sample;
    sample.width = width;
    sample.height = height;
    sample.stride = bottomUp ? -4 * width : 4 * width;
    sample.bytes.resize(static_cast<std::size_t>(4 * width * height));
    for (std::int32_t y = 0; y < height; ++y) {
        const std::int32_t row = bottomUp ? height - 1 - y : y;
        for (std::int32_t x = 0; x < width; ++x) {
            std::uint8_t* p = &sample.bytes[static_cast<std::size_t>(4 * (row * width + x))];
            p[0] = static_cast<std::uint8_t>(x);
            p[1] = static_cast<std::uint8_t>(y);
            p[2] = static_cast<std::uint8_t>(x + y);
        }
    }
    return sample;
}

TEST(WorkingImage, SizesFitWithin640By480) {
    struct Case {
        std::int32_t width, height, expectedWidth, expectedHeight;
    };
    const Case cases[] = {{1920, 1080, 640, 360}, {320, 240, 320, 240}, {1280, 1024, 600, 480},
                          {4000, 10, 640, 1},     {640, 480, 640, 480}};
    for (const Case& c : cases) {
        EXPECT_EQ(workingSize(c.width, c.height), (plab::pipeline::ImageSize{c.expectedWidth, c.expectedHeight}))
            << c.width << "x" << c.height;
    }
}

TEST(WorkingImage, NearestSamplesInRgbOrder) {
    // 1920 x 1080 becomes 640 x 360 with output pixel (x, y) = source pixel (3x, 3y).
    const CameraSample sample = coordinateSample(1920, 1080);
    plab::pipeline::Image8 image;
    fitSample(sample, 640, 360, image);
    ASSERT_EQ(image.pixels().size(), 640u * 360u * 3u);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{1, 1}, std::pair{100, 37}, std::pair{639, 359}}) {
        const std::uint8_t* p = &image.pixels()[static_cast<std::size_t>(3 * (y * 640 + x))];
        EXPECT_EQ(p[0], static_cast<std::uint8_t>(3 * x + 3 * y)) << x << "," << y;  // R from byte 2
        EXPECT_EQ(p[1], static_cast<std::uint8_t>(3 * y));
        EXPECT_EQ(p[2], static_cast<std::uint8_t>(3 * x));
    }
}

TEST(WorkingImage, BottomUpRowsComeOutUpright) {
    plab::pipeline::Image8 upright, flipped;
    fitSample(coordinateSample(40, 30), 40, 30, upright);
    fitSample(coordinateSample(40, 30, true), 40, 30, flipped);
    EXPECT_EQ(upright.pixels(), flipped.pixels());
}

TEST(WorkingImage, ShortOrNarrowBuffersAreFailures) {
    CameraSample shortSample = coordinateSample(40, 30);
    shortSample.bytes.pop_back();  // one byte short of |stride| * (H - 1) + 4 * W
    CameraSample narrow = coordinateSample(40, 30);
    narrow.stride = 4 * 40 - 1;
    struct Case {
        const char* name;
        const CameraSample& sample;
        CaptureCode code;
    };
    const Case cases[] = {{"one byte short", shortSample, kBufferTooSmall}, {"stride below 4W", narrow, kInvalidMediaType}};
    for (const Case& c : cases) {
        plab::pipeline::Image8 image;
        try {
            fitSample(c.sample, 40, 30, image);
            ADD_FAILURE() << c.name << ": no failure";
        } catch (const CameraFailure& failure) {
            EXPECT_EQ(failure.code(), c.code) << c.name;
        }
    }
}

}  // namespace
}  // namespace lumetra
