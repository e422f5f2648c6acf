#include <cstring>

#include "v4l2_test_support.h"

namespace lumetra::testing {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kYuyv640x480Bytes = 640 * 2 * 480;

// A started webcam (YUYV 640 x 480, four buffers) and a way to read frame numbers.
class V4l2StreamingTest : public V4l2Test {
protected:
    void SetUp() override {
        kernel->cameras = {fakeWebcam()};
        device = openCamera();
        device->start();
    }

    // The number the fake kernel wrote into the frame, 0 for none.
    static std::uint32_t numberOf(const RawFrame& frame) {
        std::uint32_t number = 0;
        if (frame.bytes.size() >= sizeof number) std::memcpy(&number, frame.bytes.data(), sizeof number);
        return number;
    }

    // Waits once; the number of the frame returned, or 0 when none was.
    std::uint32_t nextFrameNumber() {
        RawFrame frame;
        return device->nextFrame(20ms, frame) == FrameWait::frame ? numberOf(frame) : 0;
    }

    std::unique_ptr<VideoDevice> device;
};

// ---- buffers --------------------------------------------------------------------------------

TEST_F(V4l2StreamingTest, StartMapsAndQueuesEveryBufferAndDestructionReleasesThem) {
    EXPECT_EQ(kernel->allocatedBuffers(0), 4u);
    EXPECT_EQ(kernel->liveMappings(), 4u);
    EXPECT_EQ(kernel->queuedBuffers(0), 4u);
    EXPECT_TRUE(kernel->streaming(0));
    kernel->deliverFrame(0);
    EXPECT_EQ(nextFrameNumber(), 1u);  // a frame held by the reader is released too
    device.reset();
    expectEverythingReleased();
}

TEST_F(V4l2Test, StartAcceptsTwoBuffersButNotOne) {
    for (const std::uint32_t granted : {2u, 1u}) {
        SCOPED_TRACE(granted);
        FakeCamera camera = fakeWebcam();
        camera.buffersGranted = granted;
        kernel->cameras = {camera};
        auto device = openCamera();
        EXPECT_EQ(failureCode([&] { device->start(); }), granted == 2 ? kCaptureOk : kOutOfMemory);
        EXPECT_EQ(kernel->liveMappings(), granted == 2 ? 2u : 0u);
        device.reset();
        expectEverythingReleased();
    }
}

TEST_F(V4l2Test, StartFailingHalfWayReleasesWhatItSetUp) {
    const struct {
        const char* call;
        int nth;
        int error;
        CaptureCode code;
    } cases[] = {
        {"REQBUFS", 0, EBUSY, kDeviceInUse},     {"QUERYBUF", 2, EINVAL, kUnexpectedFailure},
        {"mmap", 0, ENOMEM, kOutOfMemory},       {"mmap", 3, ENOMEM, kOutOfMemory},
        {"QBUF", 1, EIO, kEndOfStream},          {"STREAMON", 0, ENOSPC, kUnexpectedFailure},
        {"STREAMON", 0, ENODEV, kEndOfStream},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.call) + " #" + std::to_string(c.nth));
        kernel = std::make_shared<FakeKernel>();
        kernel->cameras = {fakeWebcam()};
        kernel->failCall(c.call, c.error, c.nth);
        auto device = V4l2Backend(kernel).open("/dev/video0");
        EXPECT_EQ(failureCode([&] { device->start(); }), c.code);
        EXPECT_EQ(kernel->liveMappings(), 0u);
        EXPECT_EQ(kernel->allocatedBuffers(0), 0u);
        EXPECT_FALSE(kernel->streaming(0));
        device.reset();
        expectEverythingReleased();
    }
}

TEST_F(V4l2Test, StartRefusesBuffersTooSmallForTheFormat) {
    FakeCamera camera = fakeWebcam();
    camera.format.sizeimage = 1000;  // the driver's buffers follow this; the layout needs more
    kernel->cameras = {camera};
    auto device = openCamera();
    EXPECT_EQ(failureCode([&] { device->start(); }), kBufferTooSmall);
    device.reset();
    expectEverythingReleased();
}

// ---- the newest frame ----------------------------------------------------------------------

TEST_F(V4l2StreamingTest, FrameDescribesTheNewestBuffer) {
    kernel->deliverFrame(0);
    RawFrame frame;
    ASSERT_EQ(device->nextFrame(20ms, frame), FrameWait::frame);
    EXPECT_EQ(frame.format, PixelFormat::yuyv);
    EXPECT_EQ(frame.width, 640);
    EXPECT_EQ(frame.height, 480);
    EXPECT_EQ(frame.stride, 1280);
    EXPECT_EQ(frame.matrix, YuvMatrix::bt601);
    EXPECT_EQ(frame.bytes.size(), kYuyv640x480Bytes);
    EXPECT_EQ(numberOf(frame), 1u);
}

TEST_F(V4l2StreamingTest, ReturnsOnlyTheNewestFrameAndRequeuesTheOthers) {
    // Each step: frames delivered since the last call, the frame expected.
    const struct {
        int delivered;
        std::uint32_t newest;
    } steps[] = {{3, 3}, {0, 0}, {4, 7}, {1, 8}, {2, 10}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.newest);
        for (int i = 0; i < step.delivered; ++i) kernel->deliverFrame(0);
        EXPECT_EQ(nextFrameNumber(), step.newest);
        // Everything but the frame handed out is back with the driver.
        EXPECT_EQ(kernel->queuedBuffers(0), step.newest == 0 ? 4u : 3u);
    }
    EXPECT_THAT(kernel->misuse(), ::testing::IsEmpty());
}

TEST_F(V4l2StreamingTest, SkipsBuffersFlaggedAsErrorsOrEmpty) {
    struct Delivery {
        std::optional<std::uint32_t> bytesUsed;
        std::uint32_t flags;
    };
    const Delivery good{std::nullopt, 0};
    const Delivery error{std::nullopt, V4L2_BUF_FLAG_ERROR};
    const Delivery empty{0u, 0};
    // The frame numbers run on across the cases: 1, 2, 3 ...
    const struct {
        const char* why;
        std::vector<Delivery> deliveries;
        std::uint32_t expected;
    } cases[] = {
        {"an error after a good frame", {good, error}, 1},
        {"only an error", {error}, 0},
        {"an empty buffer before a good one", {empty, good}, 5},
        {"a good frame between bad ones", {error, good, empty}, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        for (const Delivery& d : c.deliveries) kernel->deliverFrame(0, d.bytesUsed, d.flags);
        EXPECT_EQ(nextFrameNumber(), c.expected);
        EXPECT_EQ(kernel->queuedBuffers(0), c.expected == 0 ? 4u : 3u);
    }
}

TEST_F(V4l2Test, FrameBytesFollowBytesUsedWithinTheLayout) {
    const std::uint32_t jpegBuffer = 640 * 480;  // the fake's sizeimage for MJPEG
    const struct {
        const char* why;
        std::uint32_t fourcc;
        std::uint32_t bytesUsed;
        std::size_t bytes;
    } cases[] = {
        {"JPEG: what the driver filled", V4L2_PIX_FMT_MJPEG, 1234, 1234},
        {"JPEG: never past the buffer", V4L2_PIX_FMT_MJPEG, jpegBuffer + 100, jpegBuffer},
        {"YUYV: the layout's size", V4L2_PIX_FMT_YUYV, kYuyv640x480Bytes, kYuyv640x480Bytes},
        {"YUYV: a short frame stays short", V4L2_PIX_FMT_YUYV, 5000, 5000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        FakeCamera camera = fakeWebcam();
        camera.format = fakePixFormat(c.fourcc, 640, 480);
        kernel->cameras = {camera};
        auto device = openCamera();
        device->start();
        kernel->deliverFrame(0, c.bytesUsed);
        RawFrame frame;
        ASSERT_EQ(device->nextFrame(20ms, frame), FrameWait::frame);
        EXPECT_EQ(frame.bytes.size(), c.bytes);
    }
}

TEST_F(V4l2Test, RowsWithoutAStrideAreTight) {
    FakeCamera camera = fakeWebcam();
    camera.format = fakePixFormat(V4L2_PIX_FMT_NV12, 640, 480);
    camera.format.bytesperline = 0;
    kernel->cameras = {camera};
    auto device = openCamera();
    device->start();
    kernel->deliverFrame(0);
    RawFrame frame;
    ASSERT_EQ(device->nextFrame(20ms, frame), FrameWait::frame);
    EXPECT_EQ(frame.stride, 640);
    EXPECT_EQ(frame.bytes.size(), 640u * 480 * 3 / 2);
}

// ---- waiting ------------------------------------------------------------------------------

TEST_F(V4l2StreamingTest, TimesOutWhenNoFrameArrives) {
    RawFrame frame;
    EXPECT_EQ(device->nextFrame(50ms, frame), FrameWait::timeout);
    EXPECT_GT(kernel->lastPollTimeoutMs(), 0);
    EXPECT_LE(kernel->lastPollTimeoutMs(), 50);
}

TEST_F(V4l2StreamingTest, AnInterruptedWaitGoesOn) {
    kernel->pollErrors = {EINTR, EINTR};
    kernel->deliverFrame(0);
    EXPECT_EQ(nextFrameNumber(), 1u);
}

TEST_F(V4l2Test, FramesBeforeStartAreRefused) {
    kernel->cameras = {fakeWebcam()};
    auto device = openCamera();
    RawFrame frame;
    EXPECT_EQ(failureCode([&] { device->nextFrame(1ms, frame); }), kUnexpectedFailure);
}

// ---- the end of a stream -------------------------------------------------------------------

TEST_F(V4l2Test, ACameraThatGoesAwayEndsTheStream) {
    const struct {
        const char* why;
        bool unplug;       // poll() reports POLLERR | POLLHUP, every ioctl ENODEV
        int dequeueError;  // DQBUF fails after poll() saw a frame
        int pollError;     // poll() itself fails
        CaptureCode code;
    } cases[] = {
        {"unplugged", true, 0, 0, kEndOfStream},
        {"DQBUF: no device", false, ENODEV, 0, kEndOfStream},
        {"DQBUF: input/output error", false, EIO, 0, kEndOfStream},
        {"DQBUF: broken pipe", false, EPIPE, 0, kEndOfStream},
        {"DQBUF: something else", false, EINVAL, 0, kUnexpectedFailure},
        {"poll fails", false, 0, ENOMEM, kOutOfMemory},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        kernel = std::make_shared<FakeKernel>();
        kernel->cameras = {fakeWebcam()};
        auto device = V4l2Backend(kernel).open("/dev/video0");
        device->start();
        kernel->deliverFrame(0);
        if (c.unplug) kernel->unplug(0);
        if (c.dequeueError != 0) kernel->failCall("DQBUF", c.dequeueError);
        if (c.pollError != 0) kernel->pollErrors = {c.pollError};
        RawFrame frame;
        EXPECT_EQ(failureCode([&] { device->nextFrame(20ms, frame); }), c.code);
        device.reset();
        expectEverythingReleased();
    }
}

// ---- a source that changes -----------------------------------------------------------------

TEST_F(V4l2StreamingTest, ASourceChangeRestartsWithTheNewFormat) {
    kernel->deliverFrame(0);
    EXPECT_EQ(nextFrameNumber(), 1u);
    kernel->changeSource(0, 1280, 720);

    RawFrame frame;
    EXPECT_EQ(device->nextFrame(20ms, frame), FrameWait::formatChanged);
    EXPECT_EQ(device->currentType(), nativeType(PixelFormat::yuyv, 1280, 720, 30, 1));
    EXPECT_EQ(kernel->allocatedBuffers(0), 4u);
    EXPECT_EQ(kernel->queuedBuffers(0), 4u);

    kernel->deliverFrame(0);
    ASSERT_EQ(device->nextFrame(20ms, frame), FrameWait::frame);
    EXPECT_EQ(frame.width, 1280);
    EXPECT_EQ(frame.height, 720);
    EXPECT_EQ(frame.stride, 2560);
    EXPECT_EQ(frame.bytes.size(), 1280u * 2 * 720);
    device.reset();
    expectEverythingReleased();
}

TEST_F(V4l2Test, SetTypeWhileStreamingRestartsTheStream) {
    kernel->cameras = {fakeWebcam()};
    auto device = openCamera();
    device->start();
    kernel->deliverFrame(0);
    RawFrame frame;
    ASSERT_EQ(device->nextFrame(20ms, frame), FrameWait::frame);

    device->setType(nativeType(PixelFormat::yuyv, 1280, 720, 15, 1));
    EXPECT_TRUE(kernel->streaming(0));
    kernel->deliverFrame(0);
    ASSERT_EQ(device->nextFrame(20ms, frame), FrameWait::frame);
    EXPECT_EQ(frame.width, 1280);
    EXPECT_EQ(frame.bytes.size(), 1280u * 2 * 720);
    device.reset();
    expectEverythingReleased();
}

}  // namespace
}  // namespace lumetra::testing
