// Every camera fault ends in the state and code the window reports, and the engine recovers
// once the fault clears.

#include <gtest/gtest.h>
#if defined(_WIN32)
// clang-format off
#include <windows.h>
#include <tlhelp32.h>
// clang-format on
#endif

#include <filesystem>
#include <thread>

#include "tests/capture/capture_harness.h"

namespace lumetra {
namespace {

using namespace lumetra::testing;

struct Fault {
    const char* name;
    std::function<void(SimulatedBackend&)> inject;  // while live
    std::function<void(SimulatedBackend&)> clear;
    CaptureCode code;
};

TEST(CaptureFaults, EachFaultEndsInItsCodeAndRecovers) {
    const Fault faults[] = {
        {"unplugged", [](SimulatedBackend& b) { b.unplug("a"); }, [](SimulatedBackend& b) { b.plug(smallCamera("a")); },
         kEndOfStream},
        {"no frames", [](SimulatedBackend& b) { b.setStalled("a", true); },
         [](SimulatedBackend& b) { b.setStalled("a", false); }, kCameraTimeout},
    };
    for (const Fault& fault : faults) {
        CaptureHarness h({smallCamera("a")});
        h.waitForLive();
        fault.inject(*h.backend);
        CameraState state = h.waitForStatus(CaptureStatus::failed, fault.name);
        EXPECT_EQ(state.error, fault.code) << fault.name;
        EXPECT_FALSE(state.frame) << fault.name;
        EXPECT_FALSE(state.activeMode) << fault.name;
        EXPECT_EQ(h.backend->devicesOpen(), 0) << fault.name;

        fault.clear(*h.backend);
        h.capture->refresh("a");
        state = h.waitForLive();
        EXPECT_EQ(state.error, 0) << fault.name;
    }
}

TEST(CaptureFaults, RefusedOpenIsReportedAndRetried) {
    struct Case {
        CaptureCode code;
    };
    for (const Case c : {Case{kAccessDenied}, Case{kDeviceInUse}}) {
        SimulatedCamera cam = smallCamera("a");
        cam.openError = c.code;
        CaptureHarness h({cam});
        const CameraState state = h.waitForStatus(CaptureStatus::failed, "a refused open");
        EXPECT_EQ(state.error, c.code);
        EXPECT_EQ(state.deviceId, "a");
        h.backend->setOpenError("a", kCaptureOk);  // permission granted
        h.capture->refresh("a");
        h.waitForLive();
    }
}

TEST(CaptureFaults, ListingFailureIsReported) {
    CaptureHarness h({});
    h.backend->setEnumerationError(kUnexpectedFailure);
    h.capture->refresh("");
    const CameraState state = h.waitForStatus(CaptureStatus::failed, "a failed listing");
    EXPECT_EQ(state.error, kUnexpectedFailure);
}

// With a mode chosen, every failure first reopens the camera in Auto.
TEST(CaptureFaults, FailureWithAChosenModeFallsBackToAuto) {
    CaptureHarness h({smallCamera("a")});
    h.waitForLive();
    h.capture->selectMode(CameraMode{160, 120, 30, 1});
    h.waitFor([](const CameraState& s) { return s.status == CaptureStatus::live && s.activeMode == CameraMode{160, 120, 30, 1}; },
              "the chosen mode");
    h.backend->setStalled("a", true);
    CameraState state = h.waitFor([](const CameraState& s) { return s.switchedToAuto; }, "the fall-back");
    EXPECT_FALSE(state.requestedMode);
    // Still stalled in Auto: now it fails for good.
    state = h.waitForStatus(CaptureStatus::failed, "the timeout in Auto");
    EXPECT_EQ(state.error, kCameraTimeout);
}

TEST(CaptureFaults, SizeChangeInAutoKeepsStreamingAtTheNewSize) {
    CaptureHarness h({smallCamera("a")});
    h.waitForLive();
    h.backend->changeSize("a", 160, 120);
    const CameraState state = h.waitFor(
        [](const CameraState& s) { return s.status == CaptureStatus::live && s.frame && s.frame->width == 160; },
        "frames of the new size");
    EXPECT_EQ(state.activeMode, (CameraMode{160, 120, 30, 1}));
    EXPECT_FALSE(state.switchedToAuto);
}

TEST(CaptureFaults, SizeChangeAgainstAChosenModeFallsBackToAuto) {
    CaptureHarness h({smallCamera("a")});
    h.waitForLive();
    h.capture->selectMode(CameraMode{320, 240, 30, 1});
    h.waitFor([](const CameraState& s) { return s.status == CaptureStatus::live && s.requestedMode && s.frame; },
              "the chosen mode");
    h.backend->changeSize("a", 160, 120);
    const CameraState state = h.waitFor(
        [](const CameraState& s) { return s.switchedToAuto && s.status == CaptureStatus::live && s.frame; },
        "live in Auto");
    EXPECT_FALSE(state.requestedMode);
}

TEST(CaptureFaults, BrokenJpegFramesAreDroppedNotFatal) {
    CaptureHarness h({camera("a", {nativeType(PixelFormat::mjpg, 160, 120)})});
    h.waitForLive();
    const std::uint64_t sent = h.backend->framesSent();
    h.backend->corruptNextFrames("a", 5);
    while (h.backend->framesSent() < sent + 10) std::this_thread::sleep_for(5ms);
    const CameraState state = h.waitForLive();
    EXPECT_EQ(state.status, CaptureStatus::live);
    EXPECT_EQ(state.error, 0);
}

#if defined(_WIN32)
int openHandles() {
    DWORD count = 0;
    GetProcessHandleCount(GetCurrentProcess(), &count);
    return static_cast<int>(count);
}

int threads() {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    int count = 0;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
    }
    CloseHandle(snapshot);
    return count;
}
#else
int countEntries(const char* folder) {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
    return count;
}

int openHandles() { return countEntries("/proc/self/fd"); }
int threads() { return countEntries("/proc/self/task"); }
#endif

// Opening and closing a camera many times leaves no thread, descriptor or device behind.
TEST(CaptureFaults, ThousandOpenCloseCyclesLeakNothing) {
    CaptureHarness h({smallCamera("a"), smallCamera("b")});
    h.waitForLive();
    const int handlesBefore = openHandles();
    const int threadsBefore = threads();
    for (int cycle = 0; cycle < 1000; ++cycle) {
        const std::string id = cycle % 2 == 0 ? "b" : "a";
        h.capture->select(id);
        h.waitFor([&](const CameraState& s) { return s.status == CaptureStatus::live && s.deviceId == id && s.frame; },
                  "the next camera");
    }
    EXPECT_EQ(h.backend->devicesOpen(), 1);
    EXPECT_EQ(openHandles(), handlesBefore);
    EXPECT_EQ(threads(), threadsBefore);
}

}  // namespace
}  // namespace lumetra

namespace lumetra {
namespace {

using namespace lumetra::testing;

// The demo camera stands in while no camera is there; Refresh brings a camera that came
// meanwhile, but a demo camera the user chose stays.
TEST(StandInCamera, GivesWayToARealCameraOnlyWhenItWasNotChosen) {
    SimulatedCamera demo = smallCamera("demo");
    demo.device.standIn = true;
    CaptureHarness h({demo});
    EXPECT_EQ(h.waitForLive().deviceId, "demo");

    h.backend->plug(smallCamera("a"));
    h.capture->refresh("demo");
    EXPECT_EQ(h.waitFor([](const CameraState& s) { return s.status == CaptureStatus::live && s.deviceId == "a"; },
                        "the real camera")
                  .deviceId,
              "a");

    h.capture->select("demo");
    h.waitFor([](const CameraState& s) { return s.status == CaptureStatus::live && s.deviceId == "demo"; }, "the demo");
    h.capture->refresh("demo");
    const CameraState kept = h.waitFor(
        [](const CameraState& s) { return s.status == CaptureStatus::live && s.frame; }, "live again");
    EXPECT_EQ(kept.deviceId, "demo");
}

}  // namespace
}  // namespace lumetra
