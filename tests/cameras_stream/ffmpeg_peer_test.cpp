// ffmpeg and ffprobe as the other end: the stream camera reads what ffmpeg writes, and
// ffmpeg reads what the writer writes. Skipped where ffmpeg is not installed.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/cameras/stream/stream_backend.h"
#include "app/cameras/stream/stream_writer.h"
#include "app/capture/frame_conversion.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace lumetra {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using testing::readBytes;
using testing::runCommand;
using testing::TempDir;

bool installed(const std::string& tool) {
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

#define SKIP_WITHOUT(tool) \
    if (!installed(tool)) GTEST_SKIP() << tool " is not installed (scripts/setup.sh installs it)"

struct Rgb {
    int r;
    int g;
    int b;
};

// Flat regions of ffmpeg's testsrc picture, at positions of a 320x240 picture (the pattern
// scales with the size), away from every edge and from the moving parts.
struct Region {
    int x;
    int y;
    Rgb colour;
};
const Region kTestsrcRegions[] = {
    {10, 100, {0, 0, 0}},     {260, 60, {255, 0, 0}},   {220, 60, {0, 255, 0}},   {140, 60, {0, 0, 255}},
    {60, 100, {0, 255, 255}}, {100, 60, {255, 0, 255}}, {180, 60, {255, 255, 0}}, {300, 60, {255, 255, 255}},
};

struct FfmpegStream {
    std::string name;
    std::string size;
    std::vector<std::string> options;  // how ffmpeg converts testsrc
    PixelFormat format;
    YuvMatrix matrix;
    bool grey;
    // How far a decoded channel may be from the colour. A wrong matrix or range is off by 20
    // or more on one channel of these saturated colours.
    int tolerance = 6;
};

void PrintTo(const FfmpegStream& stream, std::ostream* out) { *out << stream.name; }

class FfmpegStreams : public ::testing::TestWithParam<FfmpegStream> {};

TEST_P(FfmpegStreams, AreReadFrameByFrameAndDecodeToTheirColours) {
    SKIP_WITHOUT("ffmpeg");
    const FfmpegStream& c = GetParam();
    TempDir dir;
    const std::string path = (dir / "testsrc.y4m").string();
    std::vector<std::string> arguments = {
        "-v", "error", "-f", "lavfi", "-i", "testsrc=size=" + c.size + ":rate=10", "-frames:v", "5"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.insert(arguments.end(), {"-f", "yuv4mpegpipe", path});
    const auto made = runCommand("ffmpeg", arguments);
    ASSERT_EQ(made.exitCode, 0) << made.err;

    StreamBackend backend(path);
    auto device = backend.open(path);
    const NativeType type = device->currentType();
    EXPECT_EQ(type.format, c.format);
    EXPECT_EQ(type.matrix, c.matrix);
    EXPECT_EQ(modeOf(type).fpsNumerator, 10);
    device->start();

    FrameDecoder decoder;
    std::vector<std::uint8_t> bgrx;
    RawFrame frame;
    int frames = 0;
    for (FrameWait wait; (wait = device->nextFrame(100ms, frame)) != FrameWait::endOfStream;) {
        if (wait != FrameWait::frame) continue;
        ++frames;
        EXPECT_EQ(frame.bytes.size(), frameBytesNeeded(frame.format, frame.width, frame.height, frame.stride));
        if (frames > 1) continue;
        ASSERT_TRUE(decoder.toBgrx(frame, bgrx));
        for (const Region& region : kTestsrcRegions) {
            const int x = region.x * frame.width / 320;
            const int y = region.y * frame.height / 240;
            const std::uint8_t* pixel = bgrx.data() + (static_cast<std::size_t>(y) * frame.width + x) * 4;
            Rgb expected = region.colour;
            if (c.grey) {
                const int luma = static_cast<int>(0.299 * expected.r + 0.587 * expected.g + 0.114 * expected.b + 0.5);
                expected = {luma, luma, luma};
            }
            EXPECT_NEAR(pixel[2], expected.r, c.tolerance) << "red at " << x << "," << y;
            EXPECT_NEAR(pixel[1], expected.g, c.tolerance) << "green at " << x << "," << y;
            EXPECT_NEAR(pixel[0], expected.b, c.tolerance) << "blue at " << x << "," << y;
        }
    }
    EXPECT_EQ(frames, 5);
    EXPECT_TRUE(backend.problems().empty());
}

INSTANTIATE_TEST_SUITE_P(
    StreamCamera, FfmpegStreams,
    ::testing::Values(
        FfmpegStream{"yuv420p", "320x240", {"-pix_fmt", "yuv420p"}, PixelFormat::i420, YuvMatrix::bt601, false},
        FfmpegStream{"yuv422p", "320x240", {"-pix_fmt", "yuv422p"}, PixelFormat::i422, YuvMatrix::bt601, false},
        FfmpegStream{"yuv444p", "320x240", {"-pix_fmt", "yuv444p"}, PixelFormat::i444, YuvMatrix::bt601, false},
        FfmpegStream{"full_range",
                     "320x240",
                     {"-vf", "scale=out_range=full", "-pix_fmt", "yuv420p"},
                     PixelFormat::i420,
                     YuvMatrix::bt601Full,
                     false},
        FfmpegStream{"gray", "320x240", {"-pix_fmt", "gray"}, PixelFormat::i420, YuvMatrix::bt601Full, true},
        // libyuv's 8-bit BT.709 limited-range decoding caps the Cb-to-blue coefficient at
        // 2.0 (128/64) where BT.709 has 2.112, so saturated blues and yellows come out up to
        // 12 levels off in blue: a limit of FrameDecoder's library, not of the stream.
        FfmpegStream{"hd",
                     "1280x720",
                     {"-vf", "scale=out_color_matrix=bt709", "-pix_fmt", "yuv420p"},
                     PixelFormat::i420,
                     YuvMatrix::bt709,
                     false,
                     13},
        FfmpegStream{"hd_full_range",
                     "1280x720",
                     {"-vf", "scale=out_color_matrix=bt709:out_range=full", "-pix_fmt", "yuv422p"},
                     PixelFormat::i422,
                     YuvMatrix::bt709Full,
                     false}),
    [](const auto& test) { return test.param.name; });

// The way the stream camera is meant to be used: ffmpeg ... -f yuv4mpegpipe - | lumetra-cli.
TEST(StreamCamera, ReadsEveryFrameFfmpegPipesIn) {
    SKIP_WITHOUT("ffmpeg");
    FILE* ffmpeg = ::popen(
        "ffmpeg -v error -f lavfi -i testsrc=size=160x120:rate=25 -frames:v 40 -pix_fmt yuv420p "
        "-f yuv4mpegpipe - </dev/null",
        "r");
    ASSERT_NE(ffmpeg, nullptr);
    {
        StreamDevice device(::fcntl(::fileno(ffmpeg), F_DUPFD_CLOEXEC, 0), "ffmpeg's output", {});
        device.start();
        RawFrame frame;
        int frames = 0;
        for (FrameWait wait; (wait = device.nextFrame(100ms, frame)) != FrameWait::endOfStream;) {
            if (wait == FrameWait::frame) ++frames;
        }
        EXPECT_EQ(frames, 40);
        EXPECT_TRUE(device.report().problems().empty());
    }
    EXPECT_EQ(::pclose(ffmpeg), 0);
}

TEST(StreamWriter, WritesWhatFfprobeReadsAsYuv420p) {
    SKIP_WITHOUT("ffprobe");
    TempDir dir;
    const std::string path = (dir / "out.y4m").string();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    {
        StreamWriter writer(fd, OutputFormat::y4m, 66, 50, 30000, 1001);
        for (int i = 0; i < 7; ++i) writer.write(std::vector<std::uint32_t>(66 * 50, 0x336699u * i));
        writer.finish();
    }
    ::close(fd);
    const auto probed =
        runCommand("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                               "stream=width,height,r_frame_rate,pix_fmt,nb_read_frames", "-of",
                               "default=noprint_wrappers=1", path});
    ASSERT_EQ(probed.exitCode, 0) << probed.err;
    for (const char* line :
         {"width=66\n", "height=50\n", "pix_fmt=yuv420p\n", "r_frame_rate=30000/1001\n", "nb_read_frames=7\n"}) {
        EXPECT_THAT(probed.out, HasSubstr(line));
    }
}

// ffmpeg, told that the stream is BT.709 limited range, turns it back into the colours
// that went in: the hand-written encoder agrees with a third party.
TEST(StreamWriter, FfmpegDecodesTheOutputToTheColoursThatWentIn) {
    SKIP_WITHOUT("ffmpeg");
    const std::vector<std::uint32_t> colours = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0x00FFFF, 0xFF00FF,
                                                0xFFFF00, 0xFFFFFF, 0x808080, 0xC06030, 0x3060C0, 0x20A040};
    const int block = 16;
    const int width = block * static_cast<int>(colours.size());
    const int height = block;
    std::vector<std::uint32_t> picture(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) picture[static_cast<std::size_t>(y) * width + x] = colours[x / block];
    }
    TempDir dir;
    const std::string path = (dir / "out.y4m").string();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    StreamWriter(fd, OutputFormat::y4m, width, height, 25, 1).write(picture);
    ::close(fd);

    const auto decoded =
        runCommand("ffmpeg", {"-v", "error", "-i", path, "-vf", "scale=in_color_matrix=bt709:in_range=tv", "-pix_fmt",
                              "rgb24", "-f", "rawvideo", "-"});
    ASSERT_EQ(decoded.exitCode, 0) << decoded.err;
    ASSERT_EQ(decoded.out.size(), static_cast<std::size_t>(width) * height * 3);
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const std::size_t centre = (static_cast<std::size_t>(block / 2) * width + i * block + block / 2) * 3;
        const auto channel = [&](int k) {
            return static_cast<int>(static_cast<std::uint8_t>(decoded.out[centre + k]));
        };
        EXPECT_NEAR(channel(0), static_cast<int>(colours[i] >> 16 & 0xFF), 3) << "red of colour " << i;
        EXPECT_NEAR(channel(1), static_cast<int>(colours[i] >> 8 & 0xFF), 3) << "green of colour " << i;
        EXPECT_NEAR(channel(2), static_cast<int>(colours[i] & 0xFF), 3) << "blue of colour " << i;
    }
}

}  // namespace
}  // namespace lumetra
