#include "v4l2_test_support.h"

namespace lumetra::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

constexpr PixelFormat kYuyv = PixelFormat::yuyv;

// ---- sizes and rates ----------------------------------------------------------------------

struct ModeCase {
    const char* why;
    FakeFormat format;
    std::vector<NativeType> expected;
};

FakeFormat discrete(std::vector<FakeSize> sizes, std::vector<v4l2_fract> intervals) {
    FakeFormat format;
    format.sizes = std::move(sizes);
    format.intervals = std::move(intervals);
    return format;
}

FakeFormat sizeRange(FakeListKind kind, v4l2_frmsize_stepwise range, std::vector<v4l2_fract> intervals) {
    FakeFormat format = discrete({}, std::move(intervals));
    format.sizeKind = kind;
    format.sizeRange = range;
    return format;
}

FakeFormat intervalRange(FakeListKind kind, v4l2_frmival_stepwise range) {
    FakeFormat format = discrete({{640, 480}}, {});
    format.intervalKind = kind;
    format.intervalRange = range;
    return format;
}

FakeFormat withoutSizes() {
    FakeFormat format = discrete({}, {{1, 30}});
    format.sizeKind = FakeListKind::none;
    return format;
}

FakeFormat withoutIntervals() {
    FakeFormat format = discrete({{640, 480}, {320, 240}}, {});
    format.intervalKind = FakeListKind::none;
    return format;
}

// Every type at 30 fps, for the cases about sizes.
std::vector<NativeType> at30(std::vector<std::pair<int, int>> sizes) {
    std::vector<NativeType> types;
    for (const auto& [w, h] : sizes) types.push_back(nativeType(kYuyv, w, h, 30, 1));
    return types;
}

// The rates at 640 x 480, for the cases about intervals.
std::vector<NativeType> at640(std::vector<std::pair<int, int>> rates) {
    std::vector<NativeType> types;
    for (const auto& [n, d] : rates) types.push_back(nativeType(kYuyv, 640, 480, n, d));
    return types;
}

const ModeCase kModeCases[] = {
    {"discrete sizes and intervals in the driver's order",
     discrete({{1280, 720}, {640, 480}}, {{1, 30}, {1, 15}, {1001, 30000}}),
     {nativeType(kYuyv, 1280, 720, 30, 1), nativeType(kYuyv, 1280, 720, 15, 1),
      nativeType(kYuyv, 1280, 720, 30000, 1001), nativeType(kYuyv, 640, 480, 30, 1),
      nativeType(kYuyv, 640, 480, 15, 1), nativeType(kYuyv, 640, 480, 30000, 1001)}},
    {"an interval is kept as given, not reduced", discrete({{640, 480}}, {{2, 60}}), at640({{60, 2}})},
    {"stepwise sizes: the common sizes on the step grid, then the largest",
     sizeRange(FakeListKind::stepwise, {320, 1280, 16, 240, 720, 16}, {{1, 30}}),
     at30({{320, 240}, {352, 288}, {640, 480}, {1280, 720}})},
    {"stepwise sizes whose largest size is not common",
     sizeRange(FakeListKind::stepwise, {160, 1000, 8, 120, 600, 8}, {{1, 30}}),
     at30({{160, 120}, {320, 240}, {352, 288}, {640, 360}, {640, 480}, {800, 600}, {1000, 600}})},
    {"continuous sizes: every common size inside, then the largest",
     sizeRange(FakeListKind::continuous, {100, 2000, 1, 100, 1200, 1}, {{1, 30}}),
     at30({{160, 120},
           {320, 240},
           {352, 288},
           {640, 360},
           {640, 480},
           {800, 600},
           {960, 540},
           {1024, 768},
           {1280, 720},
           {1280, 960},
           {1600, 1200},
           {1920, 1080},
           {2000, 1200}})},
    {"a size range that is upside down is no answer: the current size",
     sizeRange(FakeListKind::stepwise, {1280, 640, 1, 720, 480, 1}, {{1, 30}}), at30({{640, 480}})},
    {"sizes not listed: the current size", withoutSizes(), at30({{640, 480}})},
    {"sizes outside 1..16384 are left out",
     discrete({{0, 0}, {20000, 100}, {640, 480}, {100, 16385}, {16384, 1}}, {{1, 30}}),
     at30({{640, 480}, {16384, 1}})},
    {"a size range beyond 16384 keeps its common sizes only",
     sizeRange(FakeListKind::continuous, {1, 32768, 1, 1, 32768, 1}, {{1, 30}}),
     at30({{160, 120},
           {320, 240},
           {352, 288},
           {640, 360},
           {640, 480},
           {800, 600},
           {960, 540},
           {1024, 768},
           {1280, 720},
           {1280, 960},
           {1600, 1200},
           {1920, 1080},
           {2560, 1440},
           {3840, 2160}})},
    {"stepwise intervals: fastest, common rates inside, slowest",
     intervalRange(FakeListKind::stepwise, {{1, 40}, {1, 1}, {1, 40}}),
     at640({{40, 1}, {30, 1}, {25, 1}, {24, 1}, {20, 1}, {15, 1}, {10, 1}, {5, 1}, {1, 1}})},
    {"continuous NTSC intervals: 60 is just outside, 30 just inside",
     intervalRange(FakeListKind::continuous, {{1001, 60000}, {1001, 30000}, {1, 1}}),
     at640({{60000, 1001}, {50, 1}, {30, 1}, {30000, 1001}})},
    {"a range ending on common rates lists each once",
     intervalRange(FakeListKind::continuous, {{1, 30}, {1, 10}, {1, 1}}),
     at640({{30, 1}, {25, 1}, {24, 1}, {20, 1}, {15, 1}, {10, 1}})},
    {"an interval range that is upside down is no answer",
     intervalRange(FakeListKind::stepwise, {{1, 10}, {1, 30}, {1, 1}}), at640({{0, 0}})},
    {"intervals not listed: the rate is unknown", withoutIntervals(),
     {nativeType(kYuyv, 640, 480, 0, 0), nativeType(kYuyv, 320, 240, 0, 0)}},
    {"a zero interval is an unknown rate", discrete({{640, 480}}, {{0, 30}, {1, 0}, {1, 25}}),
     at640({{0, 0}, {0, 0}, {25, 1}})},
};

TEST_F(V4l2Test, NativeTypesExpandSizesAndIntervals) {
    for (const ModeCase& c : kModeCases) {
        SCOPED_TRACE(c.why);
        FakeCamera camera = fakeWebcam();
        camera.formats = {c.format};
        kernel->cameras = {camera};
        EXPECT_THAT(openCamera()->nativeTypes(), ElementsAreArray(c.expected));
    }
}

// ---- formats ------------------------------------------------------------------------------

TEST_F(V4l2Test, NativeTypesMapFourccsAndSkipTheUnreadable) {
    const struct {
        std::uint32_t fourcc;
        std::optional<PixelFormat> format;
    } fourccs[] = {
        {V4L2_PIX_FMT_YUYV, PixelFormat::yuyv},
        {V4L2_PIX_FMT_H264, std::nullopt},
        {V4L2_PIX_FMT_UYVY, PixelFormat::uyvy},
        {V4L2_PIX_FMT_NV12, PixelFormat::nv12},
        {V4L2_PIX_FMT_YUV420, PixelFormat::i420},
        {V4L2_PIX_FMT_YVU420, std::nullopt},  // V before U: reading it as I420 would swap the colours
        {V4L2_PIX_FMT_NV21, std::nullopt},
        {V4L2_PIX_FMT_YUV422P, PixelFormat::i422},
        {V4L2_PIX_FMT_BGR32, PixelFormat::bgrx},
        {V4L2_PIX_FMT_XBGR32, PixelFormat::bgrx},
        {V4L2_PIX_FMT_XRGB32, std::nullopt},  // bytes X, R, G, B
        {V4L2_PIX_FMT_RGB24, PixelFormat::rgb24},
        {V4L2_PIX_FMT_BGR24, std::nullopt},
        {V4L2_PIX_FMT_MJPEG, PixelFormat::mjpg},
        {V4L2_PIX_FMT_JPEG, PixelFormat::mjpg},
        {V4L2_PIX_FMT_GREY, std::nullopt},
    };
    FakeCamera camera = fakeWebcam();
    camera.formats.clear();
    std::vector<PixelFormat> expected;
    for (const auto& f : fourccs) {
        FakeFormat format = discrete({{640, 480}}, {{1, 30}});
        format.fourcc = f.fourcc;
        camera.formats.push_back(format);
        if (f.format) expected.push_back(*f.format);
    }
    kernel->cameras = {camera};
    std::vector<PixelFormat> listed;
    for (const NativeType& type : openCamera()->nativeTypes()) listed.push_back(type.format);
    EXPECT_EQ(listed, expected);
}

TEST_F(V4l2Test, CurrentTypeReadsTheMatrixTheDriverDescribes) {
    const struct {
        const char* why;
        std::uint32_t fourcc;
        v4l2_colorspace colorspace;
        bool extended;  // the driver marks the encoding and range fields as filled in
        v4l2_ycbcr_encoding encoding;
        v4l2_quantization range;
        YuvMatrix matrix;
    } cases[] = {
        {"sRGB webcam", V4L2_PIX_FMT_YUYV, V4L2_COLORSPACE_SRGB, true, V4L2_YCBCR_ENC_DEFAULT,
         V4L2_QUANTIZATION_DEFAULT, YuvMatrix::bt601},
        {"HD colour space", V4L2_PIX_FMT_NV12, V4L2_COLORSPACE_REC709, true, V4L2_YCBCR_ENC_DEFAULT,
         V4L2_QUANTIZATION_DEFAULT, YuvMatrix::bt709},
        {"BT.709 encoding named", V4L2_PIX_FMT_YUYV, V4L2_COLORSPACE_SRGB, true, V4L2_YCBCR_ENC_709,
         V4L2_QUANTIZATION_LIM_RANGE, YuvMatrix::bt709},
        {"full range named", V4L2_PIX_FMT_YUYV, V4L2_COLORSPACE_SRGB, true, V4L2_YCBCR_ENC_601,
         V4L2_QUANTIZATION_FULL_RANGE, YuvMatrix::bt601Full},
        {"JPEG colour space is full range", V4L2_PIX_FMT_YUYV, V4L2_COLORSPACE_JPEG, true, V4L2_YCBCR_ENC_DEFAULT,
         V4L2_QUANTIZATION_DEFAULT, YuvMatrix::bt601Full},
        {"fields not marked as filled in are ignored", V4L2_PIX_FMT_YUYV, V4L2_COLORSPACE_SRGB, false,
         V4L2_YCBCR_ENC_709, V4L2_QUANTIZATION_FULL_RANGE, YuvMatrix::bt601},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        FakeCamera camera = fakeWebcam();
        camera.format = fakePixFormat(c.fourcc, 640, 480);
        camera.format.colorspace = c.colorspace;
        camera.format.priv = c.extended ? V4L2_PIX_FMT_PRIV_MAGIC : 0;
        camera.format.ycbcr_enc = c.encoding;
        camera.format.quantization = c.range;
        kernel->cameras = {camera};
        EXPECT_EQ(openCamera()->currentType().matrix, c.matrix);
    }
}

TEST_F(V4l2Test, CurrentTypeRateNeedsTimePerFrameAndANonZeroInterval) {
    const struct {
        const char* why;
        bool timePerFrame;
        v4l2_fract interval;
        std::int32_t fpsNumerator;
        std::int32_t fpsDenominator;
    } cases[] = {
        {"a rate", true, {1001, 30000}, 30000, 1001},
        {"no time-per-frame capability", false, {1, 30}, 0, 0},
        {"a zero interval", true, {0, 0}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        FakeCamera camera = fakeWebcam();
        camera.timePerFrame = c.timePerFrame;
        camera.interval = c.interval;
        kernel->cameras = {camera};
        EXPECT_EQ(openCamera()->currentType(), nativeType(kYuyv, 640, 480, c.fpsNumerator, c.fpsDenominator));
    }
}

// ---- switching ----------------------------------------------------------------------------

TEST_F(V4l2Test, SetTypeSwitchesFormatSizeAndRate) {
    kernel->cameras = {fakeWebcam()};
    auto device = openCamera();
    const NativeType wanted = nativeType(PixelFormat::mjpg, 1920, 1080, 30, 1, YuvMatrix::bt601Full);
    device->setType(wanted);
    EXPECT_EQ(kernel->cameras[0].format.pixelformat, V4L2_PIX_FMT_MJPEG);
    EXPECT_EQ(device->currentType(), wanted);

    device->setType(nativeType(kYuyv, 1280, 720, 15, 1));
    EXPECT_EQ(device->currentType(), nativeType(kYuyv, 1280, 720, 15, 1));
}

TEST_F(V4l2Test, SetTypeAsksForTheFourccTheCameraOffers) {
    const struct {
        PixelFormat format;
        std::uint32_t offered;
    } cases[] = {
        {PixelFormat::bgrx, V4L2_PIX_FMT_XBGR32},
        {PixelFormat::bgrx, V4L2_PIX_FMT_BGR32},
        {PixelFormat::mjpg, V4L2_PIX_FMT_JPEG},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offered);
        FakeCamera camera = fakeWebcam();
        camera.formats[1].fourcc = c.offered;
        kernel->cameras = {camera};
        openCamera()->setType(nativeType(c.format, 1920, 1080, 30, 1));
        EXPECT_EQ(kernel->cameras[0].format.pixelformat, c.offered);
    }
}

TEST_F(V4l2Test, SetTypeKeepsWhatTheDriverAdjusts) {
    FakeCamera camera = fakeWebcam();
    camera.answerSize = FakeSize{1280, 720};
    camera.answerInterval = v4l2_fract{1, 25};
    kernel->cameras = {camera};
    auto device = openCamera();
    EXPECT_NO_THROW(device->setType(nativeType(kYuyv, 1920, 1080, 30, 1)));
    EXPECT_EQ(device->currentType(), nativeType(kYuyv, 1280, 720, 25, 1));
}

TEST_F(V4l2Test, SetTypeWithoutTimePerFrameLeavesTheRateAlone) {
    FakeCamera camera = fakeWebcam();
    camera.timePerFrame = false;
    kernel->cameras = {camera};
    openCamera()->setType(nativeType(kYuyv, 1280, 720, 15, 1));
    EXPECT_EQ(kernel->callCount("S_PARM"), 0);
    EXPECT_EQ(kernel->cameras[0].format.width, 1280u);
}

TEST_F(V4l2Test, SetTypeFailures) {
    const struct {
        const char* why;
        int setFormatError;
        std::uint32_t answerFourcc;
        NativeType type;
        CaptureCode code;
    } cases[] = {
        {"the driver refuses the format", EINVAL, 0, nativeType(kYuyv, 640, 480, 30, 1), kInvalidMediaType},
        {"another program streams from the camera", EBUSY, 0, nativeType(kYuyv, 640, 480, 30, 1), kDeviceInUse},
        {"unplugged", ENODEV, 0, nativeType(kYuyv, 640, 480, 30, 1), kEndOfStream},
        {"the driver answers with another format", 0, V4L2_PIX_FMT_H264, nativeType(kYuyv, 640, 480, 30, 1),
         kInvalidMediaType},
        {"the driver answers with another readable format", 0, V4L2_PIX_FMT_MJPEG,
         nativeType(kYuyv, 640, 480, 30, 1), kInvalidMediaType},
        {"a format the camera does not offer", 0, 0, nativeType(PixelFormat::nv12, 640, 480, 30, 1),
         kInvalidMediaType},
        {"no size", 0, 0, nativeType(kYuyv, 0, 480, 30, 1), kInvalidMediaType},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        kernel->cameras = {fakeWebcam()};
        auto device = openCamera();
        kernel->cameras[0].setFormatError = c.setFormatError;
        kernel->cameras[0].answerFourcc = c.answerFourcc;
        EXPECT_EQ(failureCode([&] { device->setType(c.type); }), c.code);
    }
}

// ---- the format a camera is left in --------------------------------------------------------

TEST_F(V4l2Test, OpenSwitchesAnUnreadableCurrentFormatToTheFirstNativeType) {
    FakeCamera camera = fakeWebcam();
    camera.format = fakePixFormat(V4L2_PIX_FMT_H264, 1920, 1080);
    camera.interval = {1, 15};
    kernel->cameras = {camera};
    EXPECT_EQ(openCamera()->currentType(), nativeType(kYuyv, 640, 480, 30, 1));
}

TEST_F(V4l2Test, OpenRefusesACameraWithNoReadableFormat) {
    FakeCamera camera = fakeWebcam();
    camera.formats[0].fourcc = V4L2_PIX_FMT_H264;
    camera.formats[1].fourcc = V4L2_PIX_FMT_HEVC;
    camera.format = fakePixFormat(V4L2_PIX_FMT_H264, 640, 480);
    kernel->cameras = {camera};
    EXPECT_EQ(failureCode([&] { openCamera(); }), kInvalidMediaType);
    expectEverythingReleased();
}

TEST_F(V4l2Test, CurrentTypeRefusesRowsShorterThanTheWidth) {
    FakeCamera camera = fakeWebcam();
    kernel->cameras = {camera};
    auto device = openCamera();
    kernel->cameras[0].format.bytesperline = 640;  // YUYV needs 1280 bytes a row
    EXPECT_EQ(failureCode([&] { device->currentType(); }), kInvalidMediaType);
}

}  // namespace
}  // namespace lumetra::testing
