#include "app/capture/frame_conversion.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "app/cameras/simulated/simulated_camera.h"

namespace lumetra {
namespace {

// Largest difference between two BGRX pictures over the colour bytes.
int largestDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    int worst = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (i % 4 == 3) continue;
        worst = std::max(worst, std::abs(int{a[i]} - int{b[i]}));
    }
    return worst;
}

RawFrame rawFrame(PixelFormat format, std::int32_t width, std::int32_t height, std::int32_t stride,
                  const std::vector<std::uint8_t>& bytes) {
    RawFrame frame;
    frame.format = format;
    frame.width = width;
    frame.height = height;
    frame.stride = stride;
    frame.bytes = bytes;
    return frame;
}

// Every format survives a round trip through its encoder and decoder. The picture is smooth
// apart from its red diagonal stripes, which chroma subsampling and JPEG smear: the bound
// per format says how much each may lose.
TEST(FrameConversion, EveryFormatRoundTrips) {
    struct Case {
        PixelFormat format;
        int tolerance;
    };
    const Case cases[] = {
        {PixelFormat::bgrx, 0},   {PixelFormat::rgb24, 0},  {PixelFormat::bgr24, 0},  {PixelFormat::i444, 6},
        {PixelFormat::yuyv, 140}, {PixelFormat::uyvy, 140}, {PixelFormat::i422, 140}, {PixelFormat::nv12, 160},
        {PixelFormat::i420, 160}, {PixelFormat::mjpg, 170},
    };
    const std::int32_t width = 64, height = 48;
    std::vector<std::uint8_t> picture;
    simulatedPicture(width, height, picture);
    FrameEncoder encoder;
    FrameDecoder decoder;
    for (const Case& c : cases) {
        std::vector<std::uint8_t> encoded;
        const std::int32_t stride = encoder.encode(picture.data(), width, height, c.format, encoded);
        std::vector<std::uint8_t> decoded;
        ASSERT_TRUE(decoder.toBgrx(rawFrame(c.format, width, height, stride, encoded), decoded))
            << pixelFormatName(c.format);
        ASSERT_EQ(decoded.size(), picture.size());
        EXPECT_LE(largestDifference(decoded, picture), c.tolerance) << pixelFormatName(c.format);
    }
}

// The smooth blue and green ramps survive every format closely; this catches swapped
// channels, which the stripes' loose bound above would not.
TEST(FrameConversion, ChannelsKeepTheirPlace) {
    const std::int32_t width = 64, height = 48;
    std::vector<std::uint8_t> picture(static_cast<std::size_t>(width * height * 4));
    for (std::size_t i = 0; i < picture.size(); i += 4) {
        picture[i] = 200;      // blue
        picture[i + 1] = 90;   // green
        picture[i + 2] = 30;   // red
    }
    FrameEncoder encoder;
    FrameDecoder decoder;
    for (PixelFormat format : {PixelFormat::yuyv, PixelFormat::uyvy, PixelFormat::nv12, PixelFormat::i420,
                               PixelFormat::i422, PixelFormat::i444, PixelFormat::rgb24, PixelFormat::bgr24,
                               PixelFormat::mjpg}) {
        std::vector<std::uint8_t> encoded, decoded;
        const std::int32_t stride = encoder.encode(picture.data(), width, height, format, encoded);
        ASSERT_TRUE(decoder.toBgrx(rawFrame(format, width, height, stride, encoded), decoded));
        EXPECT_LE(largestDifference(decoded, picture), 4) << pixelFormatName(format);
    }
}

TEST(FrameConversion, UnshowableFramesAreRefused) {
    const std::int32_t width = 32, height = 16;
    std::vector<std::uint8_t> picture;
    simulatedPicture(width, height, picture);
    FrameEncoder encoder;
    FrameDecoder decoder;
    std::vector<std::uint8_t> yuyv, jpeg, out;
    const std::int32_t stride = encoder.encode(picture.data(), width, height, PixelFormat::yuyv, yuyv);
    encoder.encode(picture.data(), width, height, PixelFormat::mjpg, jpeg);

    std::vector<std::uint8_t> shortYuyv(yuyv.begin(), yuyv.end() - 1);
    std::vector<std::uint8_t> cutJpeg(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(jpeg.size() / 2));
    std::vector<std::uint8_t> noise(500, 0x5A);
    struct Case {
        const char* name;
        RawFrame frame;
    };
    const Case cases[] = {
        {"one byte short", rawFrame(PixelFormat::yuyv, width, height, stride, shortYuyv)},
        {"stride below the row", rawFrame(PixelFormat::yuyv, width, height, stride - 2, yuyv)},
        {"no size", rawFrame(PixelFormat::yuyv, 0, height, stride, yuyv)},
        {"JPEG cut in half", rawFrame(PixelFormat::mjpg, width, height, 0, cutJpeg)},
        {"not a JPEG", rawFrame(PixelFormat::mjpg, width, height, 0, noise)},
        {"JPEG of another size", rawFrame(PixelFormat::mjpg, width * 2, height, 0, jpeg)},
        {"empty JPEG", rawFrame(PixelFormat::mjpg, width, height, 0, {})},
    };
    for (const Case& c : cases) EXPECT_FALSE(decoder.toBgrx(c.frame, out)) << c.name;
    // The decoder is still good for the next frame.
    EXPECT_TRUE(decoder.toBgrx(rawFrame(PixelFormat::mjpg, width, height, 0, jpeg), out));
}

TEST(FrameConversion, JpegPaddedAfterItsEndIsShown) {
    const std::int32_t width = 32, height = 16;
    std::vector<std::uint8_t> picture, jpeg, out;
    simulatedPicture(width, height, picture);
    FrameEncoder encoder;
    encoder.encode(picture.data(), width, height, PixelFormat::mjpg, jpeg);
    jpeg.insert(jpeg.end(), 64, 0);  // cameras fill their buffers past the picture
    FrameDecoder decoder;
    EXPECT_TRUE(decoder.toBgrx(rawFrame(PixelFormat::mjpg, width, height, 0, jpeg), out));
}

TEST(FrameConversion, PlanarLayoutSizes) {
    struct Case {
        PixelFormat format;
        std::int32_t width, height, stride;
        std::size_t bytes;
    };
    const Case cases[] = {
        {PixelFormat::i420, 5, 3, 5, 15 + 2 * 3 * 2},  // chroma 3 wide, 2 high
        {PixelFormat::nv12, 6, 3, 6, 18 + 6 * 2},
        {PixelFormat::i422, 6, 2, 8, 16 + 2 * 4 * 2},
        {PixelFormat::i444, 4, 2, 4, 8 * 3},
        {PixelFormat::yuyv, 3, 2, 8, 16},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(frameBytesNeeded(c.format, c.width, c.height, c.stride), c.bytes) << pixelFormatName(c.format);
    }
    EXPECT_FALSE(frameBytesNeeded(PixelFormat::yuyv, 4, 2, 7));  // stride below 2 * width
    EXPECT_FALSE(frameBytesNeeded(PixelFormat::mjpg, 4, 2, 0));
}

}  // namespace
}  // namespace lumetra
