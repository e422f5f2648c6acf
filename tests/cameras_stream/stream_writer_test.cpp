#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include "app/cameras/stream/bt709_encoder.h"
#include "app/cameras/stream/stream_writer.h"
#include "app/cameras/stream/y4m_stream_parser.h"
#include "tests/support/temp_dir.h"

namespace lumetra {
namespace {

using ::testing::HasSubstr;
using testing::readBytes;
using testing::TempDir;

// A picture whose every pixel differs from its neighbours and from the same pixel of the
// next picture.
std::vector<std::uint32_t> picture(std::int32_t width, std::int32_t height, int index) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::uint32_t>((i * 2654435761u) ^ (index * 97u)) & 0xFFFFFFu;
    return pixels;
}

// A file the writer writes into, read back whole.
class WrittenFile : public ::testing::Test {
protected:
    void SetUp() override {
        fd_ = ::open((dir / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd_, 0);
    }
    void TearDown() override { ::close(fd_); }
    std::string written() const { return readBytes(dir / "out"); }
    int fd() const { return fd_; }

    TempDir dir;

private:
    int fd_ = -1;
};

TEST(Y4mOutputHeader, SaysFourTwoZeroLimitedRangeAtTheModesRate) {
    EXPECT_EQ(y4mOutputHeader(1280, 720, 30000, 1001),
              "YUV4MPEG2 W1280 H720 F30000:1001 Ip A1:1 C420jpeg XYSCSS=420JPEG XCOLORRANGE=LIMITED\n");
    EXPECT_EQ(y4mOutputHeader(5, 3, 0, 0),
              "YUV4MPEG2 W5 H3 F0:0 Ip A1:1 C420jpeg XYSCSS=420JPEG XCOLORRANGE=LIMITED\n");
    EXPECT_EQ(y4mOutputHeader(5, 3, 25, 0),
              "YUV4MPEG2 W5 H3 F0:0 Ip A1:1 C420jpeg XYSCSS=420JPEG XCOLORRANGE=LIMITED\n");
}

TEST_F(WrittenFile, Y4mIsTheHeaderThenEachPictureAsAFrame) {
    // Odd sizes: the chroma planes round up (3x2 here).
    StreamWriter writer(fd(), OutputFormat::y4m, 5, 3, 25, 1);
    for (int i = 0; i < 3; ++i) writer.write(picture(5, 3, i));
    writer.finish();
    EXPECT_EQ(writer.framesWritten(), 3u);

    // Read back with the stream camera's own parser: the same header, the same planes.
    const std::string out = written();
    Y4mStreamParser parser;
    std::span<const std::uint8_t> rest(reinterpret_cast<const std::uint8_t*>(out.data()), out.size());
    std::size_t used = 0;
    ASSERT_EQ(parser.consume(rest, used), Y4mStreamParser::Event::header);
    EXPECT_EQ(out.substr(0, used), y4mOutputHeader(5, 3, 25, 1));
    EXPECT_EQ(parser.info(), (Y4mStreamInfo{5, 3, 25, 1, Y4mChroma::c420, false}));
    rest = rest.subspan(used);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(parser.consume(rest, used), Y4mStreamParser::Event::frame) << "frame " << i;
        std::vector<std::uint8_t> expected(15 + 2 * 6);
        xrgbToBt709I420(picture(5, 3, i), 5, 3, expected);
        EXPECT_TRUE(std::ranges::equal(parser.frame(), expected)) << "frame " << i;
        rest = rest.subspan(used);
    }
    EXPECT_TRUE(rest.empty());
}

TEST_F(WrittenFile, Rgb24IsThePixelsAloneWithoutHeaders) {
    StreamWriter writer(fd(), OutputFormat::rgb24, 3, 2, 30, 1);
    writer.write(std::vector<std::uint32_t>{0x010203, 0x040506, 0x070809, 0x0A0B0C, 0x0D0E0F, 0x101112});
    writer.write(std::vector<std::uint32_t>(6, 0xFFFFFF));
    writer.finish();
    EXPECT_EQ(written(),
              "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F\x10\x11\x12" + std::string(18, '\xFF'));
}

TEST_F(WrittenFile, AnEmptyY4mStreamStillHasItsHeader) {
    StreamWriter writer(fd(), OutputFormat::y4m, 4, 2, 30, 1);
    writer.finish();
    writer.finish();
    EXPECT_EQ(written(), y4mOutputHeader(4, 2, 30, 1));
}

TEST_F(WrittenFile, AnEmptyRgb24StreamIsEmpty) {
    StreamWriter writer(fd(), OutputFormat::rgb24, 4, 2, 30, 1);
    writer.finish();
    EXPECT_EQ(written(), "");
}

TEST_F(WrittenFile, PicturesOfAnotherSizeAreRefused) {
    StreamWriter writer(fd(), OutputFormat::y4m, 4, 2, 30, 1);
    EXPECT_THROW(writer.write(picture(4, 3, 0)), std::invalid_argument);
    EXPECT_THROW(writer.write(picture(2, 2, 0)), std::invalid_argument);
    EXPECT_EQ(written(), "") << "nothing, not even the header, was written";
    EXPECT_THROW(StreamWriter(fd(), OutputFormat::y4m, 0, 2, 30, 1), std::invalid_argument);
    EXPECT_THROW(StreamWriter(fd(), OutputFormat::rgb24, 4, 16385, 30, 1), std::invalid_argument);
}

// The program reading our output went away, as when `ffmpeg` in `... -o - | ffmpeg` stops.
TEST(StreamWriter, AClosedPipeIsAnErrorNotACrash) {
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    ::close(fds[0]);
    // The command line ignores SIGPIPE so that the write fails with EPIPE instead.
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    StreamWriter writer(fds[1], OutputFormat::y4m, 4, 2, 30, 1);
    try {
        writer.write(picture(4, 2, 0));
        ADD_FAILURE() << "the write succeeded";
    } catch (const StreamWriteError& error) {
        EXPECT_EQ(error.errorNumber(), EPIPE);
        EXPECT_THAT(error.what(), HasSubstr("writing the output failed: Broken pipe"));
    }
    EXPECT_EQ(writer.framesWritten(), 0u);
    std::signal(SIGPIPE, previous);
    ::close(fds[1]);
}

TEST(StreamWriter, AFullDeviceIsAnError) {
    const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (fd < 0) GTEST_SKIP() << "no /dev/full here";
    StreamWriter writer(fd, OutputFormat::rgb24, 4, 2, 30, 1);
    try {
        writer.write(picture(4, 2, 0));
        ADD_FAILURE() << "the write succeeded";
    } catch (const StreamWriteError& error) {
        EXPECT_EQ(error.errorNumber(), ENOSPC);
    }
    ::close(fd);
}

}  // namespace
}  // namespace lumetra
