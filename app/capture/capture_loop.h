#pragma once
// The body of the capture thread: serves camera requests, reads frames, runs the per-frame
// work, renders the grade and publishes every frame into the shared record.

#include <chrono>
#include <functional>
#include <memory>

#include "app/capture_api/capture_state.h"
#include "app/capture/shared_capture.h"
#include "app/capture/video_device.h"
#include "app/tracking/face_detector_network.h"
#include "app/tracking/landmarker_runtime.h"

namespace lumetra {

struct CaptureOptions {
    // A camera that delivers no frame for this long has stopped (kCameraTimeout).
    std::chrono::milliseconds stallTimeout{8000};
    // Called on the capture thread with every published frame and the camera mode it came
    // in, in order, outside the shared lock: for programs that must see every frame (a file
    // writer), where the window only shows the newest. Slow work here slows the loop down,
    // which is the point.
    std::function<void(const PreviewFrame&, const CameraMode&)> onFramePublished;
    // The face networks of the per-frame face work, made on first use; tests pass stand-ins.
    FaceDetectorFactory faceDetector = loadBundledFaceDetector;
    LandmarkerFactory landmarker = loadBundledLandmarker;
};

// Returns when the record's stopping flag is seen. Camera failures become a failed status
// or a fall-back to Auto; other exceptions leave the loop.
void captureLoop(const std::shared_ptr<SharedCapture>& shared, CameraBackend& backend, const CaptureOptions& options);

}  // namespace lumetra
