#pragma once
// Gives the capture thread a smoothed face-mesh frame for every camera frame without ever
// waiting for the landmarker: a worker analyses at most one frame at a time, at most every
// 80 ms; its results, stamped with the moment their frame was handed over, feed a
// FaceTracker, which is asked for the face of the present moment. When the landmarker
// cannot start, tracking switches itself off and says so through status().

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "app/tracking/landmarker_runtime.h"
#include "engine/image/image8.h"
#include "engine/face/face_tracker.h"

namespace lumetra {

// What status() reports.
enum MakeupTrackingStatus : std::int32_t {
    kMakeupNoFace = 0,
    kMakeupFaceFound = 1,
    kMakeupFailed = 2,  // the landmarker could not start; shown as "MediaPipe could not start."
};

class MakeupTracking {
public:
    using Clock = std::chrono::steady_clock;

    // Nothing starts before the first update(); the factory then runs on the worker.
    explicit MakeupTracking(LandmarkerFactory factory = loadBundledLandmarker);
    ~MakeupTracking();
    MakeupTracking(const MakeupTracking&) = delete;
    MakeupTracking& operator=(const MakeupTracking&) = delete;

    // The face for `now`, or nothing; may hand this frame (8-bit RGB) to the worker, which
    // works on its own copy.
    std::optional<plab::face::FaceTracker::Frame> update(const plab::pipeline::Image8& frame, Clock::time_point now);

    // Forgets the face (the worker and the loaded landmarker stay). Costs nothing when
    // there is no face state to forget, so it may be called on every frame.
    void reset();

    std::int32_t status() const;

    // Waits until the worker has nothing left to do (for a still picture, and for tests);
    // false when that took longer than the limit.
    bool waitUntilIdle(std::chrono::milliseconds limit);

private:
    struct Impl;
    LandmarkerFactory factory_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace lumetra
