#pragma once
// Runs the capture engine on scripted cameras and waits for the states it publishes.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "app/cameras/simulated/simulated_camera.h"
#include "app/capture/camera_capture.h"
#include "tests/tracking/scripted_networks.h"

namespace lumetra::testing {

using namespace std::chrono_literals;

inline NativeType nativeType(PixelFormat format, std::int32_t width, std::int32_t height, std::int32_t fps = 30) {
    NativeType type;
    type.format = format;
    type.width = width;
    type.height = height;
    type.fpsNumerator = fps;
    type.fpsDenominator = fps > 0 ? 1 : 0;
    return type;
}

inline SimulatedCamera camera(const std::string& id, std::vector<NativeType> types) {
    SimulatedCamera c;
    c.device = {id, "Camera " + id};
    c.types = std::move(types);
    return c;
}

// A small everyday camera: 320 x 240 and 160 x 120 in YUYV, and 320 x 240 in MJPG.
inline SimulatedCamera smallCamera(const std::string& id) {
    return camera(id, {nativeType(PixelFormat::yuyv, 320, 240), nativeType(PixelFormat::yuyv, 160, 120),
                       nativeType(PixelFormat::mjpg, 320, 240)});
}

class CaptureHarness {
public:
    explicit CaptureHarness(std::vector<SimulatedCamera> cameras, CaptureOptions options = shortStall())
        : backend(std::make_shared<SimulatedBackend>(std::move(cameras))) {
        // Frames at a camera's pace keep the tests light on the machine.
        backend->setFrameInterval(5ms);
        start(std::move(options));
    }

    // The engine's thread calls back into this object, so it stops first.
    ~CaptureHarness() { capture.reset(); }

    // Long enough for the first frame of a large camera in a sanitizer build, short enough
    // for the tests that wait for a stall.
    // The face networks are stand-ins that never find a face, so the default grade's face
    // work runs without loading the real ones.
    static CaptureOptions shortStall() {
        CaptureOptions options;
        options.stallTimeout = 2s;
        options.faceDetector = std::make_shared<DetectorScript>()->factory();
        options.landmarker = std::make_shared<LandmarkerScript>()->factory();
        return options;
    }

    void start(CaptureOptions options) {
        capture = std::make_unique<CameraCapture>(
            [this] {
                std::lock_guard lock(mutex_);
                ++notifications_;
                signal_.notify_all();
            },
            backend, std::move(options));
    }

    int notifications() const {
        std::lock_guard lock(mutex_);
        return notifications_;
    }

    // Takes snapshots as the engine signals until one satisfies the condition. After the time
    // limit it throws, which fails the test where it stands.
    CameraState waitFor(const std::function<bool(const CameraState&)>& condition, const char* what,
                        std::chrono::milliseconds limit = 10s) {
        const auto until = std::chrono::steady_clock::now() + limit;
        for (;;) {
            CameraState state = capture->snapshot();
            if (condition(state)) return state;
            if (std::chrono::steady_clock::now() >= until) {
                throw std::runtime_error(std::string("timed out waiting for ") + what + " (status " +
                                         std::to_string(static_cast<int>(state.status)) + ", error " +
                                         formatCaptureCode(state.error) + ")");
            }
            std::unique_lock lock(mutex_);
            signal_.wait_for(lock, 20ms);
        }
    }

    CameraState waitForStatus(CaptureStatus status, const char* what) {
        return waitFor([&](const CameraState& s) { return s.status == status; }, what);
    }

    CameraState waitForLive() {
        return waitFor([](const CameraState& s) { return s.status == CaptureStatus::live && s.frame; }, "a live frame");
    }

    std::shared_ptr<SimulatedBackend> backend;
    std::unique_ptr<CameraCapture> capture;

private:
    mutable std::mutex mutex_;
    std::condition_variable signal_;
    int notifications_ = 0;
};

}  // namespace lumetra::testing
