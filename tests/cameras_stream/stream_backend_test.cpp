#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "app/cameras/stream/stream_backend.h"
#include "app/capture_api/capture_codes.h"
#include "tests/cameras_stream/y4m_test_streams.h"
#include "tests/support/temp_dir.h"

namespace lumetra {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using testing::frameChunk;
using ::testing::HasSubstr;
using testing::TempDir;
using testing::TestPipe;
using testing::y4mStream;

constexpr std::size_t kFrameBytes = 4 * 2 + 2 * 2;  // 4x2 4:2:0
const std::string kHeader = "YUV4MPEG2 W4 H2 F25:1";

template <typename F>
CameraFailure failureOf(F&& f) {
    try {
        f();
    } catch (const CameraFailure& failure) {
        return failure;
    }
    return CameraFailure(kCaptureOk, "nothing was raised");
}

// Reads every frame; the number read.
int readAll(VideoDevice& device) {
    device.start();
    RawFrame frame;
    int frames = 0;
    for (;;) {
        const FrameWait wait = device.nextFrame(100ms, frame);
        if (wait == FrameWait::endOfStream) return frames;
        if (wait == FrameWait::frame) ++frames;
    }
}

TEST(StreamBackend, ListsItsSourceAsTheOneCamera) {
    EXPECT_THAT(StreamBackend("/videos/clip one.y4m").enumerate(),
                ElementsAre(CameraDevice{"/videos/clip one.y4m", "clip one.y4m"}));
    EXPECT_THAT(StreamBackend("clip.y4m").enumerate(), ElementsAre(CameraDevice{"clip.y4m", "clip.y4m"}));
    EXPECT_THAT(StreamBackend("-").enumerate(), ElementsAre(CameraDevice{"-", "standard input"}));
}

TEST(StreamBackend, ReadsAFileAndReportsItsCutOffEnd) {
    TempDir dir;
    const std::string path = dir.write("clip.y4m", y4mStream(kHeader, kFrameBytes, 5) + "FRAME\n" + "1234").string();
    StreamBackend backend(path);
    auto device = backend.open(path);
    EXPECT_EQ(device->currentType(), (NativeType{PixelFormat::i420, 4, 2, 25, 1, YuvMatrix::bt601}));
    EXPECT_EQ(readAll(*device), 5);
    EXPECT_EQ(backend.framesDelivered(), 5u);
    EXPECT_THAT(backend.problems(),
                ElementsAre("the stream ended inside frame 6 (after 5 whole frames): 4 of 12 bytes"));
}

TEST(StreamBackend, AStreamIsOpenedOnlyOnce) {
    TempDir dir;
    const std::string path = dir.write("clip.y4m", y4mStream(kHeader, kFrameBytes, 3)).string();
    StreamBackend backend(path);
    auto first = backend.open(path);
    const CameraFailure again = failureOf([&] { backend.open(path); });
    EXPECT_EQ(again.code(), kEndOfStream);
    EXPECT_THAT(again.what(), HasSubstr("was already opened as a camera; a stream is read only once"));
    // The first device is untouched by the refused second open, and a later open after
    // the end is refused too: nothing is delivered twice.
    EXPECT_EQ(readAll(*first), 3);
    first.reset();
    EXPECT_EQ(failureOf([&] { backend.open(path); }).code(), kEndOfStream);
    EXPECT_EQ(backend.framesDelivered(), 3u);
}

TEST(StreamBackend, AMalformedHeaderCountsAsTheOneOpen) {
    // Its bytes are gone from a pipe; a second try could only start in the middle.
    TempDir dir;
    const std::string path = dir.write("bad.y4m", "YUV4MPEG2 W4 H2 C411\n").string();
    StreamBackend backend(path);
    const CameraFailure bad = failureOf([&] { backend.open(path); });
    EXPECT_EQ(bad.code(), kInvalidMediaType);
    EXPECT_THAT(bad.what(), HasSubstr("colour space 'C411' is not supported"));
    EXPECT_THAT(failureOf([&] { backend.open(path); }).what(), HasSubstr("already opened"));
}

TEST(StreamBackend, AFileThatCannotBeOpenedRaisesItsErrnoCode) {
    TempDir dir;
    const std::string path = (dir / "missing.y4m").string();
    StreamBackend backend(path);
    const CameraFailure missing = failureOf([&] { backend.open(path); });
    EXPECT_EQ(missing.code(), captureCodeForErrno(ENOENT));
    EXPECT_EQ(std::string(missing.what()), "cannot open '" + path + "': No such file or directory");
    // Nothing was read, so once the file is there it opens.
    dir.write("missing.y4m", y4mStream(kHeader, kFrameBytes, 1));
    EXPECT_EQ(readAll(*backend.open(path)), 1);
}

TEST(StreamBackend, AFileWithoutReadPermissionIsAccessDenied) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    TempDir dir;
    const auto path = dir.write("locked.y4m", y4mStream(kHeader, kFrameBytes, 1));
    std::filesystem::permissions(path, std::filesystem::perms::none);
    StreamBackend backend(path.string());
    EXPECT_EQ(failureOf([&] { backend.open(path.string()); }).code(), kAccessDenied);
}

TEST(StreamBackend, AnUnknownIdIsRefused) {
    StreamBackend backend("clip.y4m");
    const CameraFailure failure = failureOf([&] { backend.open("/dev/video0"); });
    EXPECT_EQ(failure.code(), kEndOfStream);
    EXPECT_THAT(failure.what(), HasSubstr("there is no camera '/dev/video0'"));
    EXPECT_THAT(failureOf([&] { backend.open("clip.y4m"); }).what(), HasSubstr("cannot open")) << "still unopened";
}

// Writes a stream into a named pipe from a thread of its own, opening the pipe only once a
// reader has it open (until then an open for writing without blocking is refused), so the
// reader is sure to have met a pipe without a writer. Gives up after 30 seconds, and on a
// reader that has gone (its signal blocked for this thread, the write fails instead).
class LateWriter {
public:
    LateWriter(std::filesystem::path fifo, std::string bytes)
        : thread_([fifo = std::move(fifo), bytes = std::move(bytes)] {
              sigset_t brokenPipe;
              sigemptyset(&brokenPipe);
              sigaddset(&brokenPipe, SIGPIPE);
              pthread_sigmask(SIG_BLOCK, &brokenPipe, nullptr);
              const auto giveUp = std::chrono::steady_clock::now() + 30s;
              int fd = -1;
              while ((fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0 && errno == ENXIO &&
                     std::chrono::steady_clock::now() < giveUp) {
                  std::this_thread::sleep_for(5ms);
              }
              if (fd < 0) return;
              ::fcntl(fd, F_SETFL, 0);
              for (std::size_t done = 0; done < bytes.size();) {
                  const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
                  if (written <= 0) break;
                  done += static_cast<std::size_t>(written);
              }
              ::close(fd);
          }) {}
    ~LateWriter() { thread_.join(); }
    LateWriter(const LateWriter&) = delete;
    LateWriter& operator=(const LateWriter&) = delete;

private:
    std::thread thread_;
};

// Should opening a named pipe wait for a writer after all, this one comes after 30 seconds,
// opens the pipe and goes, so that the test fails rather than hangs.
class RescueWriter {
public:
    explicit RescueWriter(std::filesystem::path fifo)
        : thread_([this, fifo = std::move(fifo)] {
              std::unique_lock lock(mutex_);
              if (changed_.wait_for(lock, 30s, [&] { return done_; })) return;
              const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
              if (fd >= 0) ::close(fd);
          }) {}
    ~RescueWriter() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    RescueWriter(const RescueWriter&) = delete;
    RescueWriter& operator=(const RescueWriter&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool done_ = false;
    std::thread thread_;
};

std::filesystem::path makeFifo(const TempDir& dir, const std::string& name) {
    const std::filesystem::path fifo = dir / name;
    EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << fifo;
    return fifo;
}

// Opened ahead of the engine (as the desktop program and `live --mode` do), the stream gives
// its type, and the first open hands over the very device: no frame is lost in between. A
// named pipe whose writer comes only after the open is read as a file is.
TEST(StreamBackend, AnEarlyOpenGivesTheTypeAndTheFirstOpenEveryFrame) {
    TempDir dir;
    const std::string stream = y4mStream(kHeader, kFrameBytes, 3);
    const std::string file = dir.write("clip.y4m", stream).string();
    const std::string fifo = makeFifo(dir, "pipe.y4m").string();
    for (const std::string& path : {file, fifo}) {
        std::optional<LateWriter> writer;
        if (path == fifo) writer.emplace(fifo, stream);
        StreamBackend backend(path);
        EXPECT_EQ(backend.openNow(), (NativeType{PixelFormat::i420, 4, 2, 25, 1, YuvMatrix::bt601})) << path;
        auto device = backend.open(path);
        EXPECT_EQ(readAll(*device), 3) << path;
        EXPECT_TRUE(backend.problems().empty()) << path;
        EXPECT_THAT(failureOf([&] { backend.open(path); }).what(), HasSubstr("already opened")) << path;
    }
}

// A failed early open is raised again by the open after it, so that whoever opens the
// camera tells the real reason, not that the stream was already opened. A named pipe that
// no one ever writes to ends like a silent standard input: no header within the time limit.
TEST(StreamBackend, AFailedEarlyOpenIsRaisedAgainByTheNextOpen) {
    TempDir dir;
    struct Case {
        const char* name;
        std::string path;
        CaptureCode code;
        const char* reason;
    };
    const Case cases[] = {
        {"a malformed header", dir.write("bad.y4m", "YUV4MPEG2 W4 H2 C411\n").string(), kInvalidMediaType,
         "colour space 'C411' is not supported"},
        {"a missing file", (dir / "missing.y4m").string(), captureCodeForErrno(ENOENT), "No such file or directory"},
        {"a named pipe without a writer", makeFifo(dir, "silent.y4m").string(), kCameraTimeout,
         "sent no stream header within 8 seconds"},
    };
    for (const Case& c : cases) {
        const RescueWriter rescue(c.path);
        StreamBackend backend(c.path);
        const CameraFailure early = failureOf([&] { backend.openNow(); });
        EXPECT_EQ(early.code(), c.code) << c.name;
        EXPECT_THAT(early.what(), HasSubstr(c.reason)) << c.name;
        const CameraFailure next = failureOf([&] { backend.open(c.path); });
        EXPECT_EQ(next.code(), c.code) << c.name;
        EXPECT_EQ(std::string(next.what()), early.what()) << c.name;
    }
}

// Standard input replaced by a pipe for the length of a test.
class StandardInputStream : public ::testing::Test {
protected:
    void SetUp() override {
        savedInput_ = ::dup(STDIN_FILENO);
        ASSERT_GE(savedInput_, 0);
        const int readEnd = pipe.takeReadEnd();
        ASSERT_EQ(::dup2(readEnd, STDIN_FILENO), STDIN_FILENO);
        ::close(readEnd);
    }
    void TearDown() override {
        ::dup2(savedInput_, STDIN_FILENO);
        ::close(savedInput_);
    }

    TestPipe pipe;

private:
    int savedInput_ = -1;
};

TEST_F(StandardInputStream, IsReadThroughTheIdDash) {
    pipe.write(y4mStream(kHeader, kFrameBytes, 4));
    pipe.closeWriteEnd();
    StreamBackend backend("-");
    auto device = backend.open("-");
    EXPECT_EQ(readAll(*device), 4);
    EXPECT_TRUE(backend.problems().empty());
    device.reset();
    EXPECT_NE(::fcntl(STDIN_FILENO, F_GETFD), -1) << "closing the device must leave standard input open";
    EXPECT_THAT(failureOf([&] { backend.open("-"); }).what(),
                HasSubstr("standard input was already opened as a camera"));
}

}  // namespace
}  // namespace lumetra
