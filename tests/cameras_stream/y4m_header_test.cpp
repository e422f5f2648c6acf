#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "app/cameras/stream/y4m_header.h"

namespace lumetra {
namespace {

using ::testing::HasSubstr;

struct GoodHeader {
    std::string line;
    Y4mStreamInfo expected;
    PixelFormat format;
    YuvMatrix matrix;
};

class GoodHeaders : public ::testing::TestWithParam<GoodHeader> {};

TEST_P(GoodHeaders, ParseToTheirDescription) {
    const GoodHeader& c = GetParam();
    const Y4mHeaderResult result = parseY4mHeader(c.line);
    ASSERT_TRUE(result.info) << result.error;
    EXPECT_EQ(*result.info, c.expected);
    EXPECT_EQ(result.info->pixelFormat(), c.format);
    EXPECT_EQ(result.info->matrix(), c.matrix);
}

using C = Y4mChroma;
INSTANTIATE_TEST_SUITE_P(
    Y4mHeader, GoodHeaders,
    ::testing::Values(
        // What ffmpeg writes for each of its 8-bit layouts.
        GoodHeader{"YUV4MPEG2 W320 H240 F10:1 Ip A1:1 C420jpeg XYSCSS=420JPEG XCOLORRANGE=LIMITED",
                   {320, 240, 10, 1, C::c420, false},
                   PixelFormat::i420,
                   YuvMatrix::bt601},
        GoodHeader{"YUV4MPEG2 W320 H240 F10:1 Ip A1:1 C422 XYSCSS=422 XCOLORRANGE=LIMITED",
                   {320, 240, 10, 1, C::c422, false},
                   PixelFormat::i422,
                   YuvMatrix::bt601},
        GoodHeader{"YUV4MPEG2 W320 H240 F10:1 Ip A1:1 C444 XYSCSS=444 XCOLORRANGE=LIMITED",
                   {320, 240, 10, 1, C::c444, false},
                   PixelFormat::i444,
                   YuvMatrix::bt601},
        GoodHeader{"YUV4MPEG2 W320 H240 F10:1 Ip A1:1 Cmono XCOLORRANGE=FULL",
                   {320, 240, 10, 1, C::mono, true},
                   PixelFormat::i420,
                   YuvMatrix::bt601Full},
        // The other 4:2:0 sitings, interlacing read as progressive, any order, no C.
        GoodHeader{"YUV4MPEG2 C420paldv It H576 W720 F25:1",
                   {720, 576, 25, 1, C::c420, false},
                   PixelFormat::i420,
                   YuvMatrix::bt601},
        GoodHeader{"YUV4MPEG2 F30000:1001 Ib C420mpeg2 W1280 H720",
                   {1280, 720, 30000, 1001, C::c420, false},
                   PixelFormat::i420,
                   YuvMatrix::bt709},
        GoodHeader{
            "YUV4MPEG2 H719 W1280 Im C420", {1280, 719, 0, 0, C::c420, false}, PixelFormat::i420, YuvMatrix::bt601},
        GoodHeader{"YUV4MPEG2 W1920 H1080 I? XCOLORRANGE=FULL",
                   {1920, 1080, 0, 0, C::c420, true},
                   PixelFormat::i420,
                   YuvMatrix::bt709Full},
        // Unknown rates, unknown parameters, doubled spaces, a later parameter winning.
        GoodHeader{"YUV4MPEG2 W16 H8 F0:0 A0:0", {16, 8, 0, 0, C::c420, false}, PixelFormat::i420, YuvMatrix::bt601},
        GoodHeader{"YUV4MPEG2 W16 H8 F25:0", {16, 8, 0, 0, C::c420, false}, PixelFormat::i420, YuvMatrix::bt601},
        GoodHeader{
            "YUV4MPEG2  W16  H8 XFOO=1 Zlater X", {16, 8, 0, 0, C::c420, false}, PixelFormat::i420, YuvMatrix::bt601},
        GoodHeader{"YUV4MPEG2 W16 H8 C444 XCOLORRANGE=FULL C422 XCOLORRANGE=LIMITED W32",
                   {32, 8, 0, 0, C::c422, false},
                   PixelFormat::i422,
                   YuvMatrix::bt601},
        // The size limits themselves.
        GoodHeader{"YUV4MPEG2 W16384 H1 C444", {16384, 1, 0, 0, C::c444, false}, PixelFormat::i444, YuvMatrix::bt601},
        GoodHeader{"YUV4MPEG2 W8192 H8192", {8192, 8192, 0, 0, C::c420, false}, PixelFormat::i420, YuvMatrix::bt709}));

struct BadHeader {
    std::string line;
    std::string message;  // what the error says, in part
};

class BadHeaders : public ::testing::TestWithParam<BadHeader> {};

TEST_P(BadHeaders, AreRejectedWithAClearMessage) {
    const Y4mHeaderResult result = parseY4mHeader(GetParam().line);
    EXPECT_FALSE(result.info);
    EXPECT_THAT(result.error, HasSubstr(GetParam().message));
}

INSTANTIATE_TEST_SUITE_P(
    Y4mHeader, BadHeaders,
    ::testing::Values(
        BadHeader{"", "not a YUV4MPEG2 stream: it starts with '' instead of 'YUV4MPEG2'"},
        BadHeader{"YUV4MPEG W16 H8", "not a YUV4MPEG2 stream"},
        BadHeader{"YUV4MPEG2X W16 H8", "not a YUV4MPEG2 stream"},
        BadHeader{"yuv4mpeg2 W16 H8", "not a YUV4MPEG2 stream"},
        BadHeader{std::string("RIFF\x01\x02\0", 7), "it starts with 'RIFF\\x01\\x02\\x00'"},
        BadHeader{"YUV4MPEG2 H8 C420", "the stream header gives no width (W)"},
        BadHeader{"YUV4MPEG2 W16 F30:1", "the stream header gives no height (H)"},
        BadHeader{"YUV4MPEG2", "gives no width"},
        BadHeader{"YUV4MPEG2 W0 H8", "the stream's frame size 0x8 is outside 1..16384 on a side"},
        BadHeader{"YUV4MPEG2 W16 H0", "frame size 16x0 is outside"},
        BadHeader{"YUV4MPEG2 W16385 H8", "frame size 16385x8 is outside"},
        BadHeader{"YUV4MPEG2 W16 H2147483647", "is outside"},
        BadHeader{"YUV4MPEG2 W2147483648 H8", "frame size 2147483648x8 is outside"},
        BadHeader{"YUV4MPEG2 W99999999999999999999 H8", "frame size 99999999999999999999x8 is outside"},
        BadHeader{"YUV4MPEG2 W-16 H8", "the stream header's width 'W-16' is not a whole number"},
        BadHeader{"YUV4MPEG2 W H8", "width 'W' is not a whole number"},
        BadHeader{"YUV4MPEG2 W16 H8x", "height 'H8x' is not a whole number"},
        BadHeader{"YUV4MPEG2 W16384 H16384", "a 16384x16384 4:2:0 frame needs 402653184 bytes, more than the 256 MiB"},
        BadHeader{"YUV4MPEG2 W12000 H12000 C444", "4:4:4 frame needs 432000000 bytes"},
        BadHeader{"YUV4MPEG2 W16 H8 C411", "the stream's colour space 'C411' is not supported"},
        BadHeader{"YUV4MPEG2 W16 H8 C420p10", "colour space 'C420p10' is not supported"},
        BadHeader{"YUV4MPEG2 W16 H8 C444alpha", "colour space 'C444alpha'"},
        BadHeader{"YUV4MPEG2 W16 H8 C", "colour space 'C'"},
        BadHeader{"YUV4MPEG2 W16 H8 C420\r", "colour space 'C420\\x0D'"},
        BadHeader{"YUV4MPEG2 W16 H8 F30", "frame rate 'F30' is not n:d (two whole numbers up to 2147483647)"},
        BadHeader{"YUV4MPEG2 W16 H8 F2147483648:1", "frame rate 'F2147483648:1' is not n:d"},
        BadHeader{"YUV4MPEG2 W16 H8 F30:", "frame rate 'F30:' is not n:d"},
        BadHeader{"YUV4MPEG2 W16 H8 F:1", "frame rate 'F:1'"},
        BadHeader{"YUV4MPEG2 W16 H8 F-30:1", "frame rate 'F-30:1'"},
        BadHeader{"YUV4MPEG2 W16 H8 F30:1:1", "frame rate 'F30:1:1'"},
        BadHeader{"YUV4MPEG2 W16 H8 Ix", "interlacing 'Ix' is not one of Ip, It, Ib, Im, I?"},
        BadHeader{"YUV4MPEG2 W16 H8 Ipp", "interlacing 'Ipp'"},
        BadHeader{"YUV4MPEG2 W16 H8 A1", "pixel aspect ratio 'A1' is not n:d"}));

TEST(Y4mHeader, LongJunkIsQuotedShort) {
    const Y4mHeaderResult result = parseY4mHeader(std::string(500, 'Z'));
    EXPECT_EQ(result.error,
              "not a YUV4MPEG2 stream: it starts with '" + std::string(24, 'Z') + "...' instead of 'YUV4MPEG2'");
}

TEST(Y4mHeader, FrameSizesFollowTheLayout) {
    struct Case {
        std::string line;
        std::size_t streamBytes;
        std::size_t deliveredBytes;
    };
    for (const Case& c : {
             Case{"YUV4MPEG2 W4 H2 C420", 4 * 2 + 2 * 2 * 1, 12},
             Case{"YUV4MPEG2 W5 H3 C420", 15 + 2 * 3 * 2, 27},  // odd sizes round chroma up
             Case{"YUV4MPEG2 W5 H3 C422", 15 + 2 * 3 * 3, 33}, Case{"YUV4MPEG2 W5 H3 C444", 15 * 3, 45},
             Case{"YUV4MPEG2 W5 H3 Cmono", 15, 27},  // delivered with neutral 4:2:0 chroma
         }) {
        const Y4mHeaderResult result = parseY4mHeader(c.line);
        ASSERT_TRUE(result.info) << c.line << ": " << result.error;
        EXPECT_EQ(result.info->streamFrameBytes(), c.streamBytes) << c.line;
        EXPECT_EQ(result.info->deliveredFrameBytes(), c.deliveredBytes) << c.line;
    }
}

TEST(Y4mHeader, NativeTypeCarriesTheRateAsWritten) {
    const Y4mHeaderResult result = parseY4mHeader("YUV4MPEG2 W1280 H720 F60:2 C422");
    ASSERT_TRUE(result.info);
    EXPECT_EQ(result.info->nativeType(), (NativeType{PixelFormat::i422, 1280, 720, 60, 2, YuvMatrix::bt709}));
}

TEST(Y4mFrameHeader, IsFrameWithOptionalParameters) {
    for (const char* good : {"FRAME", "FRAME Ixyz", "FRAME ", "FRAME Itb XFOO=1"}) {
        EXPECT_TRUE(isY4mFrameHeader(good)) << good;
    }
    for (const char* bad : {"", "FRAM", "FRAMES", "frame", "FRAME\t", " FRAME", "YUV4MPEG2 W1 H1"}) {
        EXPECT_FALSE(isY4mFrameHeader(bad)) << bad;
    }
}

TEST(Y4mFrameHeader, WrongStartsAreSeenAtTheFirstWrongByte) {
    for (const char* possible : {"", "F", "FRAM", "FRAME", "FRAME ", "FRAME Ip"}) {
        EXPECT_TRUE(couldStartY4mFrameHeader(possible)) << possible;
    }
    for (const char* impossible : {"X", "FRAX", "FRAMES", "FRAMEE"}) {
        EXPECT_FALSE(couldStartY4mFrameHeader(impossible)) << impossible;
    }
    EXPECT_TRUE(couldStartY4mHeader("YUV4"));
    EXPECT_TRUE(couldStartY4mHeader("YUV4MPEG2 W"));
    EXPECT_FALSE(couldStartY4mHeader("YUV5"));
    EXPECT_FALSE(couldStartY4mHeader("YUV4MPEG2W"));
}

}  // namespace
}  // namespace lumetra
