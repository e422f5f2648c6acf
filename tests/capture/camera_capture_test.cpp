// The capture engine driven through scripted cameras: requests, modes, frames and the state
// the window reads.

#include "app/capture/camera_capture.h"

#include <gtest/gtest.h>

#include <atomic>

#include "app/capture/working_image.h"
#include "engine/style/style.h"
#include "engine/grade/build_uniforms.h"
#include "tests/capture/capture_harness.h"

namespace lumetra {
namespace {

using namespace lumetra::testing;

TEST(CameraCapture, WithoutCamerasSearchesThenReportsNone) {
    CaptureHarness h({});
    const CameraState first = h.capture->snapshot();
    EXPECT_TRUE(first.status == CaptureStatus::searching || first.status == CaptureStatus::noCameras);
    const CameraState state = h.waitForStatus(CaptureStatus::noCameras, "no cameras");
    EXPECT_TRUE(state.devices.empty());
    EXPECT_TRUE(state.deviceId.empty());
}

TEST(CameraCapture, OpensTheFirstCameraAndPublishesFrames) {
    CaptureHarness h({smallCamera("a"), smallCamera("b")});
    const CameraState state = h.waitForLive();
    EXPECT_EQ(state.deviceId, "a");
    ASSERT_EQ(state.devices.size(), 2u);
    EXPECT_EQ(state.devices[1], (CameraDevice{"b", "Camera b"}));
    // Listed once per size and rate, largest first, whatever formats offer them.
    EXPECT_EQ(state.modes, (std::vector<CameraMode>{{320, 240, 30, 1}, {160, 120, 30, 1}}));
    EXPECT_EQ(state.activeMode, (CameraMode{320, 240, 30, 1}));
    EXPECT_FALSE(state.requestedMode);
    EXPECT_EQ(state.frame->width, 320);
    EXPECT_EQ(state.frame->height, 240);
    EXPECT_EQ(state.error, 0);
}

TEST(CameraCapture, CamerasThatCannotBeDescribedAreLeftOut) {
    SimulatedCamera nameless = smallCamera("a");
    nameless.device.name.clear();
    CaptureHarness h({nameless, smallCamera("b")});
    const CameraState state = h.waitForLive();
    ASSERT_EQ(state.devices.size(), 1u);
    EXPECT_EQ(state.deviceId, "b");
}

// An identity grade publishes the converted camera picture untouched, fitted to 640 x 480.
TEST(CameraCapture, IdentityGradePublishesTheCameraPicture) {
    struct Case {
        std::int32_t width, height;
    };
    for (const Case c : {Case{1920, 1080}, Case{320, 240}}) {
        CaptureHarness h({camera("a", {nativeType(PixelFormat::bgrx, c.width, c.height)})});
        const CameraState state = h.waitForLive();
        std::vector<std::uint8_t> picture;
        simulatedPicture(c.width, c.height, picture);
        const plab::pipeline::ImageSize size = workingSize(c.width, c.height);
        ASSERT_EQ(state.frame->width, size.width);
        ASSERT_EQ(state.frame->height, size.height);
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{7, 3}, std::pair{size.width - 1, size.height - 1}}) {
            const std::size_t source = 4 * (static_cast<std::size_t>(c.height * y / size.height) * c.width +
                                            static_cast<std::size_t>(c.width * x / size.width));
            const std::uint32_t expected = (std::uint32_t{picture[source + 2]} << 16) |
                                           (std::uint32_t{picture[source + 1]} << 8) | picture[source];
            EXPECT_EQ(state.frame->pixels[static_cast<std::size_t>(y * size.width + x)], expected)
                << c.width << "x" << c.height << " at " << x << "," << y;
        }
    }
}

TEST(CameraCapture, GradeReachesTheNextFrames) {
    CaptureHarness h({camera("a", {nativeType(PixelFormat::bgrx, 64, 48)})});
    const CameraState plain = h.waitForLive();
    plab::style::SceneCorrection scene;
    scene.exposure = 100;
    PreviewGrade grade;
    grade.uniforms = plab::pipeline::buildUniforms(plab::style::Style{}, scene);
    h.capture->setGrade(grade);
    const SharedFrame before = plain.frame;
    const CameraState graded = h.waitFor(
        [&](const CameraState& s) { return s.frame && s.frame != before && s.frame->pixels != before->pixels; },
        "a graded frame");
    // Brighter: the green channel (rows) of a middle pixel rose.
    const std::size_t middle = 24 * 64 + 32;
    EXPECT_GT((graded.frame->pixels[middle] >> 8) & 0xFF, (before->pixels[middle] >> 8) & 0xFF);
}

// A mode offered in several formats switches the camera to the first uncompressed one, and
// to the compressed one only when no uncompressed type can be set.
TEST(CameraCapture, RequestedModePrefersUncompressedTypes) {
    struct Case {
        const char* name;
        std::vector<std::size_t> refused;
        PixelFormat expected;
    };
    const Case cases[] = {
        {"first uncompressed", {}, PixelFormat::nv12},
        {"next uncompressed", {1}, PixelFormat::yuyv},
        {"compressed as a last resort", {1, 2}, PixelFormat::mjpg},
    };
    for (const Case& c : cases) {
        SimulatedCamera cam = camera("a", {nativeType(PixelFormat::mjpg, 160, 120), nativeType(PixelFormat::nv12, 160, 120),
                                           nativeType(PixelFormat::yuyv, 160, 120), nativeType(PixelFormat::yuyv, 320, 240)});
        cam.defaultType = 3;
        cam.refusedTypes = c.refused;
        CaptureHarness h({cam});
        h.waitForLive();
        const CameraMode wanted{160, 120, 30, 1};
        h.capture->selectMode(wanted);
        const CameraState state = h.waitFor(
            [&](const CameraState& s) { return s.status == CaptureStatus::live && s.activeMode == wanted; }, c.name);
        EXPECT_EQ(state.requestedMode, wanted) << c.name;
        EXPECT_FALSE(state.switchedToAuto) << c.name;
        ASSERT_TRUE(h.backend->typeInUse("a")) << c.name;
        EXPECT_EQ(h.backend->typeInUse("a")->format, c.expected) << c.name;
    }
}

TEST(CameraCapture, ModeTheCameraWillNotKeepFallsBackToAuto) {
    SimulatedCamera cam = smallCamera("a");
    cam.adjustedSize = std::pair{176, 144};  // the driver delivers another size than asked
    CaptureHarness h({cam});
    h.waitForLive();
    h.capture->selectMode(CameraMode{160, 120, 30, 1});
    const CameraState state =
        h.waitFor([](const CameraState& s) { return s.switchedToAuto && s.status == CaptureStatus::live; },
                  "the fall-back to Auto");
    EXPECT_FALSE(state.requestedMode);
}

TEST(CameraCapture, SelectModeIgnoresWhatChangesNothing) {
    CaptureHarness h({smallCamera("a")});
    h.waitForLive();
    const int opens = h.backend->opens();
    h.capture->selectMode(CameraMode{1280, 720, 30, 1});  // not offered
    h.capture->selectMode(std::nullopt);                   // already in Auto and working
    EXPECT_EQ(h.capture->snapshot().status, CaptureStatus::live);

    h.capture->selectMode(CameraMode{160, 120, 30, 1});
    h.waitFor([](const CameraState& s) { return s.status == CaptureStatus::live && s.activeMode == CameraMode{160, 120, 30, 1}; },
              "the chosen mode");
    const int afterChoice = h.backend->opens();
    EXPECT_EQ(afterChoice, opens + 1);
    h.capture->selectMode(CameraMode{160, 120, 30, 1});  // already chosen
    EXPECT_EQ(h.capture->snapshot().status, CaptureStatus::live);
    EXPECT_EQ(h.backend->opens(), afterChoice);

    h.capture->selectMode(std::nullopt);  // back to Auto
    h.waitFor([](const CameraState& s) { return s.status == CaptureStatus::live && !s.requestedMode && s.frame; }, "Auto");
    EXPECT_EQ(h.backend->opens(), afterChoice + 1);
}

// A stream read from a pipe cannot be opened a second time, so choosing the mode it already
// delivers must not reopen it.
TEST(CameraCapture, ChoosingTheModeDeliveredInAutoKeepsTheCameraOpen) {
    CaptureHarness h({smallCamera("a")});
    const CameraMode delivered = *h.waitForLive().activeMode;
    const int opens = h.backend->opens();
    h.capture->selectMode(delivered);
    const CameraState state = h.capture->snapshot();
    EXPECT_EQ(state.status, CaptureStatus::live);
    EXPECT_NE(state.frame, nullptr);
    EXPECT_EQ(state.requestedMode, delivered);
    const std::uint64_t sent = h.backend->framesSent();
    while (h.backend->framesSent() < sent + 5) std::this_thread::sleep_for(5ms);
    EXPECT_EQ(h.backend->opens(), opens);
    EXPECT_FALSE(h.capture->snapshot().switchedToAuto);
}

TEST(CameraCapture, RefreshKeepsTheModeAndAnotherCameraStartsInAuto) {
    CaptureHarness h({smallCamera("a"), smallCamera("b")});
    h.waitForLive();
    h.capture->selectMode(CameraMode{160, 120, 30, 1});
    h.waitFor([](const CameraState& s) { return s.status == CaptureStatus::live && s.activeMode == CameraMode{160, 120, 30, 1}; },
              "the chosen mode");

    h.capture->refresh("a");
    CameraState state = h.waitFor(
        [](const CameraState& s) { return s.status == CaptureStatus::live && s.frame; }, "live after refresh");
    EXPECT_EQ(state.requestedMode, (CameraMode{160, 120, 30, 1}));

    h.capture->select("b");
    state = h.capture->snapshot();
    EXPECT_TRUE(state.modes.empty());
    EXPECT_FALSE(state.requestedMode);
    state = h.waitFor([](const CameraState& s) { return s.status == CaptureStatus::live && s.deviceId == "b" && s.frame; },
                      "camera b");
    EXPECT_EQ(state.activeMode, (CameraMode{320, 240, 30, 1}));
}

TEST(CameraCapture, OnlyTheNewestRequestIsServed) {
    CaptureHarness h({smallCamera("a"), smallCamera("b"), smallCamera("c")});
    h.waitForLive();
    const int opens = h.backend->opens();
    h.backend->holdEnumeration(true);
    h.capture->refresh("a");
    h.backend->waitUntilHeldCallEntered();
    h.capture->select("b");
    h.capture->select("c");
    h.backend->holdEnumeration(false);
    const CameraState state = h.waitFor(
        [](const CameraState& s) { return s.status == CaptureStatus::live && s.deviceId == "c" && s.frame; }, "camera c");
    EXPECT_EQ(h.backend->opens(), opens + 1);  // b was never opened
    EXPECT_EQ(state.deviceId, "c");
}

TEST(CameraCapture, RequestDuringOpenWinsOverTheOpenedCamera) {
    CaptureHarness h({smallCamera("a"), smallCamera("b")});
    h.waitForLive();
    h.backend->holdOpen(true);
    h.capture->select("b");
    h.backend->waitUntilHeldCallEntered();
    h.capture->select("a");
    h.backend->holdOpen(false);
    const CameraState state = h.waitFor(
        [](const CameraState& s) { return s.status == CaptureStatus::live && s.deviceId == "a" && s.frame; }, "camera a");
    EXPECT_EQ(state.deviceId, "a");
}

TEST(CameraCapture, FrameRateAppearsAfterAFullSecond) {
    CaptureHarness h({smallCamera("a")});
    const CameraState first = h.waitForLive();
    EXPECT_EQ(first.fps, 0);
    const CameraState later = h.waitFor([](const CameraState& s) { return s.fps > 0; }, "a frame rate");
    EXPECT_GT(later.fps, 0);
    h.capture->selectMode(CameraMode{160, 120, 30, 1});
    EXPECT_EQ(h.capture->snapshot().fps, 0);  // a new request starts the measurement again
}

TEST(CameraCapture, ManyFramesBetweenSnapshotsSignalOnce) {
    CaptureHarness h({smallCamera("a")});
    h.waitForLive();
    const int before = h.notifications();
    h.capture->snapshot();  // answers the signal that may be out
    const std::uint64_t sent = h.backend->framesSent();
    while (h.backend->framesSent() < sent + 20) std::this_thread::sleep_for(5ms);
    EXPECT_LE(h.notifications(), before + 1);
    h.capture->snapshot();
    while (h.backend->framesSent() < sent + 40) std::this_thread::sleep_for(5ms);
    EXPECT_LE(h.notifications(), before + 2);
}

TEST(CameraCapture, AutoCorrectionIsDeliveredOnce) {
    CaptureHarness h({smallCamera("a")});
    h.capture->startAuto();  // not live yet: nothing happens
    EXPECT_FALSE(h.capture->snapshot().autoRunning);
    h.waitForLive();
    h.capture->startAuto();
    EXPECT_TRUE(h.capture->snapshot().autoRunning);
    const CameraState done = h.waitFor([](const CameraState& s) { return s.autoResult.has_value(); }, "an auto result");
    EXPECT_FALSE(done.autoRunning);
    EXPECT_FALSE(h.capture->snapshot().autoResult);  // delivered exactly once
}

TEST(CameraCapture, GradeChangeCancelsAutoCorrection) {
    CaptureHarness h({smallCamera("a")});
    h.waitForLive();
    h.capture->startAuto();
    h.capture->setGrade(defaultPreviewGrade());
    const CameraState state = h.capture->snapshot();
    EXPECT_FALSE(state.autoRunning);
    std::this_thread::sleep_for(700ms);
    EXPECT_FALSE(h.capture->snapshot().autoResult);
}

TEST(CameraCapture, ClosingWhileStreamingReleasesTheCamera) {
    CaptureHarness h({smallCamera("a")});
    h.waitForLive();
    h.capture.reset();
    EXPECT_EQ(h.backend->devicesOpen(), 0);
    const int signals = h.notifications();
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(h.notifications(), signals);
}

TEST(CameraCapture, PublishedFramesReachTheObserver) {
    std::atomic<int> seen{0};
    CaptureOptions options = CaptureHarness::shortStall();
    options.onFramePublished = [&](const PreviewFrame& frame, const CameraMode& mode) {
        if (frame.width == 320 && mode == CameraMode{320, 240, 30, 1}) ++seen;
    };
    CaptureHarness h({smallCamera("a")}, options);
    h.waitFor([&](const CameraState&) { return seen >= 5; }, "five observed frames");
}

}  // namespace
}  // namespace lumetra
