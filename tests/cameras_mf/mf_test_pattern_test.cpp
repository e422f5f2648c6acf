// The Media Foundation camera path, end to end through the system's own source reader: the
// program's test pattern source stands in for a webcam (Wine lists none), delivering native
// YUY2, NV12 and MJPG frames and misbehaving on request as cameras do.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mferror.h>
#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "app/cameras/demo/demo_scene.h"
#include "app/cameras/mf/mf_backend.h"
#include "app/cameras/mf/mf_device.h"
#include "app/cameras/mf/mf_runtime.h"
#include "app/cameras/mf/mf_test_source.h"
#include "app/capture/camera_capture.h"
#include "app/capture/frame_conversion.h"
#include "app/capture_api/capture_codes.h"
#include "tests/tracking/scripted_networks.h"

namespace lumetra {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

// One Media Foundation start for the whole program, as the backend keeps it.
std::shared_ptr<MediaFoundationRuntime> runtime() {
    static const auto started = std::make_shared<MediaFoundationRuntime>();
    return started;
}

std::unique_ptr<MfDevice> openTestPattern(TestPatternOptions options = {}) {
    useComOnThisThread();
    return std::make_unique<MfDevice>(createTestPatternSource(std::move(options)), "the test pattern", runtime());
}

NativeType type(PixelFormat format, std::int32_t width, std::int32_t height) {
    return NativeType{format, width, height, 30, 1, YuvMatrix::bt601};
}

// Waits for the next picture, passing over format changes; fails the test on anything else.
void nextPicture(VideoDevice& device, RawFrame& frame, std::chrono::milliseconds limit = 5s) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        const FrameWait wait = device.nextFrame(200ms, frame);
        if (wait == FrameWait::frame) return;
        ASSERT_NE(wait, FrameWait::endOfStream);
    }
    FAIL() << "no frame within " << limit.count() << " ms";
}

// The smallest mean difference per channel between the picture and the demo scene's first
// frames: the source draws the frame it is at, which the reader may have passed over.
double differenceFromScene(const std::vector<std::uint8_t>& bgrx, std::int32_t width, std::int32_t height) {
    DemoScene scene;
    std::vector<std::uint8_t> drawn;
    double best = 1e9;
    for (std::uint64_t index = 0; index < 90; ++index) {
        scene.draw(index, width, height, drawn);
        double sum = 0;
        for (std::size_t i = 0; i < drawn.size(); i += 4) {
            for (std::size_t c = 0; c < 3; ++c) sum += std::abs(int(drawn[i + c]) - int(bgrx[i + c]));
        }
        best = std::min(best, sum / (3.0 * width * height));
    }
    return best;
}

TEST(MfBackend, ListsTheTestPatternOnlyWhenAsked) {
    MfBackend plain;
    for (const CameraDevice& camera : plain.enumerate()) EXPECT_NE(camera.id, kTestPatternCameraId);
    EXPECT_THROW(plain.open(kTestPatternCameraId), CameraFailure);

    MfBackend withPattern(true);
    const std::vector<CameraDevice> cameras = withPattern.enumerate();
    ASSERT_FALSE(cameras.empty());
    EXPECT_EQ(cameras.back().id, kTestPatternCameraId);
    EXPECT_EQ(cameras.back().name, kTestPatternCameraName);
    EXPECT_TRUE(cameras.back().standIn) << "never opened in place of a real camera";
    const std::unique_ptr<VideoDevice> device = withPattern.open(kTestPatternCameraId);
    EXPECT_EQ(device->nativeTypes(), testPatternTypes());
}

TEST(MfBackend, ACameraThatIsNotThereIsTheEndOfItsStream) {
    MfBackend backend;
    try {
        backend.open("\\\\?\\usb#vid_0000&pid_0000#gone#{e5323777-f976-4f5b-9b55-b94699c46e44}\\global");
        FAIL() << "a camera that is not there was opened";
    } catch (const CameraFailure& failure) {
        EXPECT_EQ(failure.code(), kEndOfStream) << failure.what();
        EXPECT_THAT(failure.what(), HasSubstr("is not there"));
    }
}

TEST(MfTestPattern, OffersItsTypesAndStartsInTheFirst) {
    const auto device = openTestPattern();
    EXPECT_EQ(device->nativeTypes(), testPatternTypes());
    EXPECT_EQ(device->currentType(), testPatternTypes().front());
}

TEST(MfTestPattern, EveryNativeTypeDeliversTheSceneThroughTheReader) {
    // The frames come as the source made them, converted by the program only: the picture
    // is the demo scene within coding noise (4:2:0 and 4:2:2 chroma, JPEG at quality 85).
    const struct {
        NativeType type;
        double limit;
    } cases[] = {
        {type(PixelFormat::yuyv, 640, 480), 2.0},
        {type(PixelFormat::nv12, 640, 480), 2.5},
        {type(PixelFormat::mjpg, 640, 480), 3.0},
        {type(PixelFormat::yuyv, 1280, 720), 2.0},
    };
    FrameDecoder decoder;
    for (const auto& c : cases) {
        SCOPED_TRACE(pixelFormatName(c.type.format) + std::string(" ") + std::to_string(c.type.width));
        const auto device = openTestPattern();
        device->setType(c.type);
        EXPECT_EQ(device->currentType(), c.type);
        device->start();
        RawFrame frame;
        ASSERT_NO_FATAL_FAILURE(nextPicture(*device, frame));
        EXPECT_EQ(frame.format, c.type.format);
        EXPECT_EQ(frame.width, c.type.width);
        EXPECT_EQ(frame.height, c.type.height);
        std::vector<std::uint8_t> bgrx;
        ASSERT_TRUE(decoder.toBgrx(frame, bgrx));
        EXPECT_LE(differenceFromScene(bgrx, frame.width, frame.height), c.limit);
    }
}

TEST(MfTestPattern, ATypeItDoesNotOfferIsRefused) {
    const auto device = openTestPattern();
    for (const NativeType& wanted : {type(PixelFormat::nv12, 1280, 720), type(PixelFormat::bgrx, 640, 480),
                                     NativeType{PixelFormat::yuyv, 640, 480, 60, 1, YuvMatrix::bt601}}) {
        try {
            device->setType(wanted);
            FAIL() << "a type it does not offer was set";
        } catch (const CameraFailure& failure) {
            EXPECT_EQ(failure.code(), kInvalidMediaType);
        }
        EXPECT_EQ(device->currentType(), testPatternTypes().front()) << "the type it had stays";
    }
}

TEST(MfTestPattern, FramesComeAtTheRateOfTheType) {
    const auto device = openTestPattern();
    device->start();
    RawFrame frame;
    ASSERT_NO_FATAL_FAILURE(nextPicture(*device, frame));
    const auto first = std::chrono::steady_clock::now();
    int frames = 0;
    while (frames < 15) {
        ASSERT_NO_FATAL_FAILURE(nextPicture(*device, frame));
        ++frames;
    }
    // 15 frames at 30 per second: half a second, never much less (no machine is faster than
    // the camera's clock); a busy machine may take longer.
    EXPECT_GE(std::chrono::steady_clock::now() - first, 450ms);
}

TEST(MfTestPattern, AStalledSourceTimesOut) {
    TestPatternOptions stalling;
    stalling.stallAfterFrames = 2;
    const auto device = openTestPattern(stalling);
    device->start();
    RawFrame frame;
    ASSERT_NO_FATAL_FAILURE(nextPicture(*device, frame));
    ASSERT_NO_FATAL_FAILURE(nextPicture(*device, frame));
    EXPECT_EQ(device->nextFrame(500ms, frame), FrameWait::timeout);
}

TEST(MfTestPattern, ASizeChangeMidStreamIsReportedAndTheNewSizeDelivered) {
    TestPatternOptions changing;
    changing.types = {type(PixelFormat::yuyv, 640, 480), type(PixelFormat::yuyv, 320, 240)};
    changing.changeTypeAfterFrames = 3;
    const auto device = openTestPattern(changing);
    device->start();
    RawFrame frame;
    bool changed = false;
    for (int i = 0; i < 20 && !changed; ++i) {
        const FrameWait wait = device->nextFrame(2s, frame);
        ASSERT_NE(wait, FrameWait::timeout);
        if (wait == FrameWait::frame) EXPECT_EQ(frame.width, 640);
        changed = wait == FrameWait::formatChanged;
    }
    ASSERT_TRUE(changed);
    EXPECT_EQ(device->currentType(), changing.types[1]);
    ASSERT_NO_FATAL_FAILURE(nextPicture(*device, frame));
    EXPECT_EQ(frame.width, 320);
    EXPECT_EQ(frame.height, 240);
}

// Wine's source reader, unlike Windows', drops a source's failure to start.
bool underWine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

// The capture engine on a test pattern source made by `options`.
class EngineOnTestPattern {
public:
    explicit EngineOnTestPattern(TestPatternOptions pattern) {
        CaptureOptions options;
        options.stallTimeout = 1s;
        options.faceDetector = std::make_shared<testing::DetectorScript>()->factory();
        options.landmarker = std::make_shared<testing::LandmarkerScript>()->factory();
        capture_ = std::make_unique<CameraCapture>([] {}, std::make_shared<Backend>(std::move(pattern)), options);
    }

    CameraState waitFor(const std::function<bool(const CameraState&)>& condition) {
        const auto until = std::chrono::steady_clock::now() + 15s;
        while (std::chrono::steady_clock::now() < until) {
            const CameraState state = capture_->snapshot();
            if (condition(state)) return state;
            Sleep(20);
        }
        return capture_->snapshot();
    }

private:
    class Backend : public CameraBackend {
    public:
        explicit Backend(TestPatternOptions pattern) : pattern_(std::move(pattern)) {}
        std::vector<CameraDevice> enumerate() override { return {CameraDevice{"pattern", "Test pattern"}}; }
        std::unique_ptr<VideoDevice> open(const std::string&) override { return openTestPattern(pattern_); }

    private:
        TestPatternOptions pattern_;
    };

    std::unique_ptr<CameraCapture> capture_;
};

TEST(MfTestPattern, TheEngineGoesLiveAndReportsAStallAsATimeout) {
    TestPatternOptions stalling;
    stalling.stallAfterFrames = 10;
    EngineOnTestPattern engine(stalling);
    CameraState state = engine.waitFor([](const CameraState& s) { return s.status == CaptureStatus::live && s.frame; });
    ASSERT_EQ(state.status, CaptureStatus::live);
    ASSERT_TRUE(state.activeMode);
    EXPECT_EQ(state.activeMode->width, 640);
    state = engine.waitFor([](const CameraState& s) { return s.status == CaptureStatus::failed; });
    ASSERT_EQ(state.status, CaptureStatus::failed);
    EXPECT_EQ(state.error, kCameraTimeout);
}

TEST(MfTestPattern, TheEngineReportsASourceThatCannotStart) {
    TestPatternOptions refusing;
    refusing.startFailure = E_ACCESSDENIED;  // a camera blocked by the privacy settings
    EngineOnTestPattern engine(refusing);
    const CameraState state = engine.waitFor([](const CameraState& s) { return s.status == CaptureStatus::failed; });
    ASSERT_EQ(state.status, CaptureStatus::failed);
    EXPECT_FALSE(state.frame);
    // Windows' reader hands the source's own code on; Wine's drops it, and the camera that
    // never delivers is then reported as the stall it looks like.
    EXPECT_EQ(state.error, underWine() ? kCameraTimeout : kAccessDenied) << formatCaptureCode(state.error);
}

TEST(MfTestPattern, OpeningAndClosingOftenLeavesNoHandlesBehind) {
    // A thousand plain opens and closes, and a hundred in which the camera also streams
    // (about 55 ms each under Wine, most of it the reader starting the source).
    const auto open = [] { openTestPattern(); };
    const auto stream = [] {
        const auto device = openTestPattern();
        device->start();
        RawFrame frame;
        device->nextFrame(2s, frame);
    };
    const struct {
        const char* name;
        std::function<void()> cycle;
        int times;
    } cases[] = {{"open and close", open, 1000}, {"open, stream and close", stream, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first cycles create what Media Foundation keeps for the process (work queues
        // and their threads); after them the count must stay where it is.
        for (int i = 0; i < 10; ++i) c.cycle();
        DWORD before = 0;
        ASSERT_TRUE(GetProcessHandleCount(GetCurrentProcess(), &before));
        for (int i = 0; i < c.times; ++i) c.cycle();
        DWORD after = 0;
        ASSERT_TRUE(GetProcessHandleCount(GetCurrentProcess(), &after));
        EXPECT_LE(after, before + 16) << "handles before: " << before << ", after " << c.times << " cycles: " << after;
    }
}

}  // namespace
}  // namespace lumetra
