#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>

#include <chrono>
#include <string>
#include <thread>

#include "app/cameras/stream/descriptor_io.h"
#include "app/cameras/stream/stream_device.h"
#include "app/capture_api/capture_codes.h"
#include "tests/cameras_stream/y4m_test_streams.h"
#include "tests/support/temp_dir.h"

namespace lumetra {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using testing::frameChunk;
using testing::framePixels;
using ::testing::HasSubstr;
using testing::TestPipe;

std::string textOf(const RawFrame& frame) {
    return {reinterpret_cast<const char*>(frame.bytes.data()), frame.bytes.size()};
}

// A device reading from a pipe the test writes to, as `ffmpeg ... | lumetra-cli live` does.
class PipedStream : public ::testing::Test {
protected:
    // 8x6 4:2:0: 48 luma bytes and two 4x3 chroma planes.
    static constexpr std::size_t kFrameBytes = 48 + 2 * 12;
    static constexpr const char* kHeader = "YUV4MPEG2 W8 H6 F30:1 C420jpeg\n";

    std::unique_ptr<StreamDevice> openDevice(StreamOptions options = {}) {
        auto device = std::make_unique<StreamDevice>(pipe.takeReadEnd(), "the test pipe", options);
        device->start();
        return device;
    }

    TestPipe pipe;
};

TEST_F(PipedStream, AFrameArrivingInPiecesIsDeliveredOnceWhole) {
    pipe.write(kHeader);
    auto device = openDevice();
    const std::string chunk = frameChunk(kFrameBytes, 0);
    RawFrame frame;

    EXPECT_EQ(device->nextFrame(0ms, frame), FrameWait::timeout) << "nothing written yet";
    pipe.write(chunk.substr(0, 3));  // "FRA"
    EXPECT_EQ(device->nextFrame(5ms, frame), FrameWait::timeout);
    pipe.write(chunk.substr(3, 20));
    EXPECT_EQ(device->nextFrame(5ms, frame), FrameWait::timeout);
    pipe.write(chunk.substr(23, chunk.size() - 24));
    EXPECT_EQ(device->nextFrame(5ms, frame), FrameWait::timeout) << "one byte is still missing";
    pipe.write(chunk.substr(chunk.size() - 1));
    ASSERT_EQ(device->nextFrame(5ms, frame), FrameWait::frame);
    EXPECT_EQ(textOf(frame), framePixels(kFrameBytes, 0));

    EXPECT_EQ(device->nextFrame(5ms, frame), FrameWait::timeout) << "no second frame was sent";
    pipe.closeWriteEnd();
    EXPECT_EQ(device->nextFrame(5ms, frame), FrameWait::endOfStream);
    EXPECT_EQ(device->framesDelivered(), 1u);
    EXPECT_TRUE(device->report().problems().empty());
}

TEST_F(PipedStream, DeliveredFramesDescribeTheirLayout) {
    pipe.write(kHeader + frameChunk(kFrameBytes, 7));
    auto device = openDevice();
    RawFrame frame;
    ASSERT_EQ(device->nextFrame(100ms, frame), FrameWait::frame);
    EXPECT_EQ(frame.format, PixelFormat::i420);
    EXPECT_EQ(frame.width, 8);
    EXPECT_EQ(frame.height, 6);
    EXPECT_EQ(frame.stride, 8);
    EXPECT_EQ(frame.matrix, YuvMatrix::bt601);
    EXPECT_EQ(textOf(frame), framePixels(kFrameBytes, 7));
}

// Many more bytes than a pipe holds go through while the reader is sometimes slow: the
// writer waits (back-pressure) and every frame comes out once, in order.
TEST_F(PipedStream, NoFrameIsEverDropped) {
    constexpr int kFrames = 300;
    const std::size_t bigFrame = 64 * 48 * 3 / 2;  // 1.4 MB in all, over 20 times what a pipe holds
    pipe.write("YUV4MPEG2 W64 H48 F30:1\n");
    auto device = openDevice();
    std::thread writer([&] {
        for (int i = 0; i < kFrames; ++i) pipe.write(frameChunk(bigFrame, i));
        pipe.closeWriteEnd();
    });

    std::vector<int> mismatches;
    int delivered = 0;
    RawFrame frame;
    for (;;) {
        const FrameWait wait = device->nextFrame(100ms, frame);
        if (wait == FrameWait::endOfStream) break;
        if (wait != FrameWait::frame) continue;
        if (textOf(frame) != framePixels(bigFrame, delivered)) mismatches.push_back(delivered);
        ++delivered;
        if (delivered % 50 == 0) std::this_thread::sleep_for(20ms);  // a slow loop now and then
    }
    writer.join();
    EXPECT_EQ(delivered, kFrames);
    EXPECT_THAT(mismatches, ElementsAre());
    EXPECT_EQ(device->framesDelivered(), static_cast<std::uint64_t>(kFrames));
    EXPECT_EQ(device->report().framesDelivered(), static_cast<std::uint64_t>(kFrames));
    EXPECT_TRUE(device->report().problems().empty());
}

TEST_F(PipedStream, ACutOffLastFrameIsReportedAfterTheWholeFrames) {
    pipe.write(kHeader + frameChunk(kFrameBytes, 0) + frameChunk(kFrameBytes, 1) + frameChunk(kFrameBytes, 2) +
               "FRAME\n" + std::string(50, 'x'));
    pipe.closeWriteEnd();
    auto device = openDevice();
    RawFrame frame;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(device->nextFrame(100ms, frame), FrameWait::frame);
        EXPECT_EQ(textOf(frame), framePixels(kFrameBytes, i));
        EXPECT_TRUE(device->report().problems().empty()) << "reported before frame " << i << " was out";
    }
    EXPECT_EQ(device->nextFrame(100ms, frame), FrameWait::endOfStream);
    EXPECT_THAT(device->report().problems(),
                ElementsAre("the stream ended inside frame 4 (after 3 whole frames): 50 of 72 bytes"));
    EXPECT_EQ(device->nextFrame(100ms, frame), FrameWait::endOfStream) << "the end stays the end";
    EXPECT_EQ(device->report().problems().size(), 1u);
}

TEST_F(PipedStream, ADamagedFrameHeaderEndsTheStreamAfterTheWholeFrames) {
    pipe.write(kHeader + frameChunk(kFrameBytes, 0) + "FRAME\r\n");
    auto device = openDevice();
    RawFrame frame;
    ASSERT_EQ(device->nextFrame(100ms, frame), FrameWait::frame);
    EXPECT_EQ(device->nextFrame(100ms, frame), FrameWait::endOfStream) << "without waiting for the writer to close";
    EXPECT_THAT(device->report().problems(), ElementsAre("the header of frame 2 is 'FRAME\\x0D', not a FRAME line"));
}

TEST_F(PipedStream, ACleanEndEndsWithoutAProblem) {
    pipe.write(kHeader + frameChunk(kFrameBytes, 0) + frameChunk(kFrameBytes, 1));
    pipe.closeWriteEnd();
    auto device = openDevice();
    RawFrame frame;
    EXPECT_EQ(device->nextFrame(100ms, frame), FrameWait::frame);
    EXPECT_EQ(device->nextFrame(100ms, frame), FrameWait::frame);
    EXPECT_EQ(device->nextFrame(100ms, frame), FrameWait::endOfStream);
    EXPECT_EQ(device->nextFrame(0ms, frame), FrameWait::endOfStream);
    EXPECT_TRUE(device->report().problems().empty());
    EXPECT_EQ(device->framesDelivered(), 2u);
}

TEST_F(PipedStream, TheHeaderIsReadBeforeTheDeviceExists) {
    // Written in two pieces with a pause: the constructor waits for the newline.
    std::thread writer([&] {
        pipe.write("YUV4MPEG2 W8 ");
        std::this_thread::sleep_for(20ms);
        pipe.write("H6 F30:1 C422\n");
    });
    StreamDevice device(pipe.takeReadEnd(), "the test pipe", {});
    writer.join();
    EXPECT_EQ(device.currentType(), (NativeType{PixelFormat::i422, 8, 6, 30, 1, YuvMatrix::bt601}));
}

struct HeaderFailure {
    std::string input;  // everything the pipe delivers before it closes
    std::string message;
};

class StreamHeaderFailures : public ::testing::TestWithParam<HeaderFailure> {};

TEST_P(StreamHeaderFailures, RaiseInvalidMediaTypeWithTheParsersMessage) {
    TestPipe pipe;
    pipe.write(GetParam().input);
    pipe.closeWriteEnd();
    try {
        StreamDevice device(pipe.takeReadEnd(), "the test pipe", {});
        FAIL() << "the header was accepted";
    } catch (const CameraFailure& failure) {
        EXPECT_EQ(failure.code(), kInvalidMediaType);
        EXPECT_STREQ(failure.what(), GetParam().message.c_str());
    }
}

INSTANTIATE_TEST_SUITE_P(StreamDevice, StreamHeaderFailures,
                         ::testing::Values(HeaderFailure{"", "the stream is empty: it has no YUV4MPEG2 header"},
                                           HeaderFailure{"YUV4MPEG2 W8 H6", "the stream ended inside its header"},
                                           HeaderFailure{"\x1A\x45\xDF\xA3 matroska",
                                                         "not a YUV4MPEG2 stream: it starts with "
                                                         "'\\x1AE\\xDF\\xA3 matroska' instead of 'YUV4MPEG2'"},
                                           HeaderFailure{"YUV4MPEG2 W8 H6 C411\n",
                                                         "the stream's colour space 'C411' is not supported "
                                                         "(C420jpeg, C420paldv, C420mpeg2, C420, C422, C444 and "
                                                         "Cmono are, all with 8-bit samples)"}));

#if !defined(_WIN32)  // a folder that opens as a descriptor is a POSIX matter
TEST(StreamDevice, AReadErrorIsTheEndOfTheStream) {
    // A folder opens but cannot be read: the read itself fails.
    const int fd = ::open("/", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    try {
        StreamDevice device(fd, "'/'", {});
        FAIL() << "a folder was read as a stream";
    } catch (const CameraFailure& failure) {
        EXPECT_EQ(failure.code(), kEndOfStream);
        EXPECT_THAT(failure.what(), HasSubstr("reading '/' failed: Is a directory"));
    }
}

#endif

class StreamTypes : public PipedStream {
protected:
    void SetUp() override {
        pipe.write("YUV4MPEG2 W8 H6 F60:2 C444\n");
        device = openDevice();
    }
    std::unique_ptr<StreamDevice> device;
    const NativeType own{PixelFormat::i444, 8, 6, 60, 2, YuvMatrix::bt601};
};

TEST_F(StreamTypes, TheHeaderGivesTheOneNativeType) {
    EXPECT_THAT(device->nativeTypes(), ElementsAre(own));
    EXPECT_EQ(device->currentType(), own);
}

TEST_F(StreamTypes, SetTypeAcceptsOnlyThatType) {
    EXPECT_NO_THROW(device->setType(own));
    NativeType sameRate = own;  // 30/1 is 60/2
    sameRate.fpsNumerator = 30;
    sameRate.fpsDenominator = 1;
    EXPECT_NO_THROW(device->setType(sameRate));

    NativeType otherFormat = own;
    otherFormat.format = PixelFormat::i420;
    NativeType otherWidth = own;
    otherWidth.width = 16;
    NativeType otherHeight = own;
    otherHeight.height = 4;
    NativeType otherRate = own;
    otherRate.fpsNumerator = 25;
    for (const NativeType& other : {otherFormat, otherWidth, otherHeight, otherRate}) {
        try {
            device->setType(other);
            ADD_FAILURE() << "accepted " << other.width << "x" << other.height;
        } catch (const CameraFailure& failure) {
            EXPECT_EQ(failure.code(), kInvalidMediaType);
            EXPECT_THAT(failure.what(), HasSubstr("the stream delivers only 8x6 I444 at 60/2 fps"));
        }
    }
    EXPECT_EQ(device->currentType(), own);
}

TEST(StreamDevice, FramesAreAskedForOnlyAfterStart) {
    TestPipe pipe;
    pipe.write("YUV4MPEG2 W2 H2\n");
    StreamDevice device(pipe.takeReadEnd(), "the test pipe", {});
    RawFrame frame;
    EXPECT_THROW(device.nextFrame(0ms, frame), CameraFailure);
}

// Pacing: only lower bounds, since a busy machine may always be late.
TEST(StreamDevice, APacedStreamDeliversNoFrameBeforeItsTime) {
    TestPipe pipe;
    constexpr std::size_t kBytes = 4 * 4 + 2 * 4;
    pipe.write("YUV4MPEG2 W4 H4 F10:1\n");
    for (int i = 0; i < 4; ++i) pipe.write(frameChunk(kBytes, i));
    pipe.closeWriteEnd();
    StreamDevice device(pipe.takeReadEnd(), "the test pipe", StreamOptions{.paced = true});
    const auto start = std::chrono::steady_clock::now();  // no later than the device's own start
    device.start();

    RawFrame frame;
    int delivered = 0;
    for (;;) {
        // Short waits: a frame that is not yet due comes back as a timeout, then later whole.
        const FrameWait wait = device.nextFrame(10ms, frame);
        if (wait == FrameWait::endOfStream) break;
        if (wait != FrameWait::frame) continue;
        const auto elapsed = std::chrono::steady_clock::now() - start;
        EXPECT_GE(elapsed, delivered * 100ms) << "frame " << delivered;
        EXPECT_EQ(textOf(frame), framePixels(kBytes, delivered));
        ++delivered;
    }
    EXPECT_EQ(delivered, 4);
}

}  // namespace
}  // namespace lumetra

namespace lumetra {
namespace {

// A file played in a loop, as a looping media source does: after its last frame the first
// comes again; a pipe, a file cut inside a frame, or a file without a frame ends as before.
TEST(LoopingStream, AFileStartsAgainAtItsFirstFrame) {
    constexpr std::size_t kFrameBytes = 48 + 2 * 12;
    const std::string header = "YUV4MPEG2 W8 H6 F30:1 C420jpeg\n";
    const std::string frames = frameChunk(kFrameBytes, 0) + frameChunk(kFrameBytes, 1) + frameChunk(kFrameBytes, 2);
    struct Case {
        const char* name;
        std::string bytes;
        bool loop;
        int expectedFrames;  // -1: more than the file holds (7 read, then stopped)
        std::size_t problems;
    };
    const Case cases[] = {
        {"a whole file, looping", header + frames, true, -1, 0},
        {"a whole file, once", header + frames, false, 3, 0},
        {"a file cut inside its last frame", header + frames + "FRAME\n" + std::string(10, 'x'), true, 3, 1},
        {"a file without frames", header, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lumetra::testing::TempDir dir;
        const auto file = dir.write("clip.y4m", c.bytes);
        StreamOptions options;
        options.loop = c.loop;
        int error = 0;
        StreamDevice device(openForReading(file.string(), error), "clip.y4m", options);
        device.start();
        RawFrame frame;
        std::vector<std::string> seen;
        while (seen.size() < 7 && device.nextFrame(100ms, frame) == FrameWait::frame) seen.push_back(textOf(frame));
        if (c.expectedFrames < 0) {
            ASSERT_EQ(seen.size(), 7u);
            for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], framePixels(kFrameBytes, static_cast<int>(i % 3))) << i;
        } else {
            EXPECT_EQ(seen.size(), static_cast<std::size_t>(c.expectedFrames));
            EXPECT_EQ(device.nextFrame(0ms, frame), FrameWait::endOfStream);
        }
        EXPECT_EQ(device.report().problems().size(), c.problems);
    }
}

TEST(LoopingStream, APipeEndsEvenWhenAskedToLoop) {
    TestPipe pipe;
    pipe.write("YUV4MPEG2 W8 H6 F30:1 C420jpeg\n" + frameChunk(72, 0));
    pipe.closeWriteEnd();
    StreamOptions options;
    options.loop = true;
    StreamDevice device(pipe.takeReadEnd(), "the test pipe", options);
    device.start();
    RawFrame frame;
    EXPECT_EQ(device.nextFrame(100ms, frame), FrameWait::frame);
    EXPECT_EQ(device.nextFrame(100ms, frame), FrameWait::endOfStream);
}

}  // namespace
}  // namespace lumetra
