#pragma once
// The record the window thread, the capture thread and the reader thread share. One mutex
// guards all of it; a generation counter, raised by every request, makes work done for an
// older request harmless.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "app/capture_api/capture_codes.h"
#include "app/capture_api/capture_state.h"
#include "app/capture_api/preview_grade.h"
#include "app/capture/video_device.h"

namespace lumetra {

// A frame the reader has converted to BGRX rows (bytes B, G, R, unused).
struct CameraSample {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t stride = 0;  // bytes from one row to the next; negative for bottom-up rows
    std::vector<std::uint8_t> bytes;
};

// Flags of a read completion (the values of the platform reader they stand for).
enum ReadFlag : std::uint32_t {
    kReadError = 0x1,
    kReadEndOfStream = 0x2,
    kReadNativeTypeChanged = 0x10,
    kReadCurrentTypeChanged = 0x20,
};

// One completion of an asynchronous read: a frame, a format change, or a failure.
struct ReadResult {
    CaptureCode status = kCaptureOk;
    std::uint32_t flags = 0;
    std::shared_ptr<const CameraSample> sample;  // may be empty
    std::optional<NativeType> format;            // the new type, with a type-changed flag
};

struct CaptureRequest {
    bool rescan = false;    // true: list the cameras first; false: open deviceId
    std::string deviceId;   // the camera wanted (for a rescan: the one to keep if present)
    std::optional<CameraMode> mode;  // empty: Auto
};

struct SharedCapture {
    // The window's state-changed signal. Called with the mutex held, so it must return at
    // once and must not call back into the capture engine (queue a call to the window).
    std::function<void()> notify;

    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    bool finished = false;       // the capture thread ended with a failure
    bool notifyPosted = false;   // a signal is out and no snapshot has answered it
    std::uint64_t generation = 0;
    std::optional<CaptureRequest> pending;
    std::optional<ReadResult> result;
    CameraState state;
    PreviewGrade grade = defaultPreviewGrade();
    SkinPreview skinPreview = SkinPreview::none;
    std::uint64_t autoSerial = 0;

    // The only way requests enter (mutex held).
    void queue(CaptureRequest request, bool switchedToAuto);
    // Signals the window unless a signal is already out (mutex held).
    void notifyWindow();
    // Shows a camera failure: status failed with its code, nothing live left (mutex held).
    void publishFailure(CaptureCode code);
    // Stores a read completion from the reader thread, keeping only the newest and never
    // letting a frame hide a failure. Dropped when stopping or made for an older request.
    // Takes the mutex itself.
    void submit(ReadResult result, std::uint64_t forGeneration);
};

}  // namespace lumetra
