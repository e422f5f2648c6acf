// A video stream used as the camera: played once it ends with its own status and keeps its
// last frame on show; a file played in a loop stays live past its last frame.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/cameras/stream/stream_backend.h"
#include "app/capture/camera_capture.h"
#include "tests/cameras_stream/y4m_test_streams.h"
#include "tests/capture/capture_harness.h"
#include "tests/support/temp_dir.h"

namespace lumetra {
namespace {

using namespace std::chrono_literals;

// Polls the engine until the condition holds, or gives up after ten seconds.
template <class Condition>
CameraState waitFor(CameraCapture& capture, Condition condition) {
    const auto until = std::chrono::steady_clock::now() + 10s;
    CameraState state = capture.snapshot();
    while (!condition(state) && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(10ms);
        state = capture.snapshot();
    }
    return state;
}

TEST(StreamEnd, PlayedOnceItEndsWithItsOwnStatusAndKeepsItsLastFrame) {
    testing::TempDir dir;
    const auto file = dir.write("clip.y4m", testing::y4mStream("YUV4MPEG2 W8 H6 F30:1 C420jpeg", 72, 3));
    CameraCapture capture([] {}, std::make_shared<StreamBackend>(file.string()), testing::CaptureHarness::shortStall());
    const CameraState ended = waitFor(capture, [](const CameraState& s) { return s.status == CaptureStatus::failed; });
    EXPECT_EQ(ended.error, kStreamEnded);
    EXPECT_NE(ended.frame, nullptr) << "the last frame stays on show";
}

TEST(StreamEnd, AFileInALoopStaysLivePastItsLastFrame) {
    testing::TempDir dir;
    const auto file = dir.write("clip.y4m", testing::y4mStream("YUV4MPEG2 W8 H6 F30:1 C420jpeg", 72, 3));
    StreamOptions looping;
    looping.loop = true;
    std::atomic<int> published = 0;
    CaptureOptions options = testing::CaptureHarness::shortStall();
    options.onFramePublished = [&](const PreviewFrame&, const CameraMode&) { ++published; };
    CameraCapture capture([] {}, std::make_shared<StreamBackend>(file.string(), looping), options);
    const CameraState state = waitFor(capture, [&](const CameraState& s) {
        return s.status == CaptureStatus::failed || published >= 10;
    });
    EXPECT_EQ(state.status, CaptureStatus::live);
    EXPECT_GE(published.load(), 10);
}

}  // namespace
}  // namespace lumetra
