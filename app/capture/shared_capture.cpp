#include "app/capture/shared_capture.h"

#include <utility>


namespace lumetra {

void SharedCapture::notifyWindow() {
    if (stopping || notifyPosted) return;
    notifyPosted = true;
    if (notify) notify();
}

void SharedCapture::queue(CaptureRequest request, bool switchedToAuto) {
    ++generation;
    state.autoRunning = false;
    state.autoResult.reset();
    result.reset();
    state.status = request.rescan ? CaptureStatus::searching : CaptureStatus::opening;
    if (request.deviceId != state.deviceId) state.modes.clear();
    if (!request.rescan) state.deviceId = request.deviceId;
    state.requestedMode = request.mode;
    state.activeMode.reset();
    state.fps = 0;
    state.switchedToAuto = switchedToAuto;
    state.error = 0;
    state.frame.reset();
    state.skin = SkinDiagnostics{};
    pending = std::move(request);
    notifyWindow();
    wake.notify_one();
}

void SharedCapture::publishFailure(CaptureCode code) {
    state.autoRunning = false;
    state.autoResult.reset();
    state.status = CaptureStatus::failed;
    state.error = code;
    state.activeMode.reset();
    state.fps = 0;
    // The end of a video stream keeps its last frame on show (and in the OBS window), as a
    // media player does; a camera that failed shows none.
    if (code != kStreamEnded) state.frame.reset();
    state.skin = SkinDiagnostics{};
    notifyWindow();
}

void SharedCapture::submit(ReadResult completion, std::uint64_t forGeneration) {
    std::lock_guard lock(mutex);
    if (stopping || generation != forGeneration) return;
    if (!result) {
        result = std::move(completion);
    } else if (result->status < 0) {
        return;  // a failure waiting to be seen is never replaced by a later frame
    } else {
        result = std::move(completion);
    }
    wake.notify_one();
}

}  // namespace lumetra
