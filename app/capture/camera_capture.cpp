#include "app/capture/camera_capture.h"

#include <new>
#include <thread>
#include <utility>

#include "app/capture/shared_capture.h"

namespace lumetra {

namespace {

// The capture thread: the frame loop, and the failure path when anything but a camera
// failure escapes it. Afterwards requests are ignored and the window keeps the failure.
void runCapture(std::shared_ptr<SharedCapture> shared, std::shared_ptr<CameraBackend> backend,
                CaptureOptions options) {
    CaptureCode code = kUnexpectedFailure;
    try {
        captureLoop(shared, *backend, options);
        return;
    } catch (const std::bad_alloc&) {
        code = kOutOfMemory;
    } catch (...) {
        code = kUnexpectedFailure;
    }
    std::lock_guard lock(shared->mutex);
    shared->finished = true;
    shared->result.reset();
    shared->publishFailure(code);
}

}  // namespace

struct CameraCapture::Impl {
    std::shared_ptr<SharedCapture> shared;
    std::thread thread;
};

CameraCapture::CameraCapture(std::function<void()> notify, std::shared_ptr<CameraBackend> backend,
                             CaptureOptions options)
    : impl_(std::make_unique<Impl>()) {
    impl_->shared = std::make_shared<SharedCapture>();
    impl_->shared->notify = std::move(notify);
    impl_->shared->pending = CaptureRequest{true, {}, std::nullopt};
    impl_->thread = std::thread(runCapture, impl_->shared, std::move(backend), std::move(options));
}

CameraCapture::~CameraCapture() {
    {
        std::lock_guard lock(impl_->shared->mutex);
        impl_->shared->stopping = true;
    }
    impl_->shared->wake.notify_one();
    impl_->thread.join();
}

namespace {

void request(SharedCapture& s, bool rescan, const std::string& deviceId) {
    std::lock_guard lock(s.mutex);
    if (s.finished) return;
    // A different camera always starts in Auto.
    std::optional<CameraMode> mode = deviceId == s.state.deviceId ? s.state.requestedMode : std::nullopt;
    s.queue(CaptureRequest{rescan, deviceId, std::move(mode)}, false);
}

}  // namespace

void CameraCapture::refresh(const std::string& deviceId) { request(*impl_->shared, true, deviceId); }

void CameraCapture::select(const std::string& deviceId) { request(*impl_->shared, false, deviceId); }

void CameraCapture::selectMode(const std::optional<CameraMode>& mode) {
    SharedCapture& s = *impl_->shared;
    std::lock_guard lock(s.mutex);
    const CameraState& state = s.state;
    if (s.finished || state.status == CaptureStatus::searching || state.deviceId.empty()) return;
    const bool failed = state.status == CaptureStatus::failed;
    if (mode) {
        bool listed = false;
        for (const CameraMode& offered : state.modes) listed = listed || offered == *mode;
        if (!listed) return;
        if (state.requestedMode == mode && !failed) return;  // already chosen
        // The mode the camera delivers in Auto is kept without reopening it: a stream read
        // from a pipe cannot be opened twice, and a camera would only flicker.
        if (state.status == CaptureStatus::live && state.activeMode == mode) {
            s.state.requestedMode = mode;
            s.notifyWindow();
            return;
        }
    } else if (!failed && !state.requestedMode) {
        return;  // already in Auto and working
    }
    s.queue(CaptureRequest{false, state.deviceId, mode}, false);
}

void CameraCapture::setGrade(PreviewGrade grade) {
    SharedCapture& s = *impl_->shared;
    std::lock_guard lock(s.mutex);
    s.grade = std::move(grade);
    s.state.autoResult.reset();
    if (s.state.autoRunning) {
        s.state.autoRunning = false;
        s.notifyWindow();
    }
}

void CameraCapture::setSkinPreview(SkinPreview preview) {
    SharedCapture& s = *impl_->shared;
    std::lock_guard lock(s.mutex);
    s.skinPreview = preview;
    s.state.skin = SkinDiagnostics{};
}

void CameraCapture::startAuto() {
    SharedCapture& s = *impl_->shared;
    std::lock_guard lock(s.mutex);
    if (s.state.status != CaptureStatus::live || s.state.autoRunning) return;
    ++s.autoSerial;
    s.state.autoResult.reset();
    s.state.autoRunning = true;
    s.notifyWindow();
}

CameraState CameraCapture::snapshot() {
    CameraState copy;
    snapshotInto(copy);
    return copy;
}

void CameraCapture::snapshotInto(CameraState& state) {
    SharedCapture& s = *impl_->shared;
    std::lock_guard lock(s.mutex);
    s.notifyPosted = false;
    state = s.state;
    s.state.autoResult.reset();
}

}  // namespace lumetra

namespace lumetra {

PreviewGrade CameraCapture::grade() const {
    std::lock_guard lock(impl_->shared->mutex);
    return impl_->shared->grade;
}

}  // namespace lumetra
