#pragma once
// Finds the largest face in the working image for the skin work, without ever making the
// capture thread wait: the detector runs on a worker of its own, at most one detection at
// a time and one start every 150 ms, on a small grey copy of the image. update() only
// polls; a face stays valid for 450 ms after the start of the detection that found it,
// and a detector that takes 2 s to load or to answer is given up.

#include <chrono>
#include <memory>
#include <optional>

#include "app/tracking/face_box.h"
#include "app/tracking/face_detector_network.h"
#include "engine/image/image8.h"

namespace lumetra {

class FaceDetection {
public:
    using Clock = std::chrono::steady_clock;

    // Nothing starts before the first update(); the factory then runs on the worker.
    explicit FaceDetection(FaceDetectorFactory factory = loadBundledFaceDetector);
    ~FaceDetection();
    FaceDetection(const FaceDetection&) = delete;
    FaceDetection& operator=(const FaceDetection&) = delete;

    // The remembered face in image pixels, or nothing; may start a detection of this image.
    std::optional<FaceBox> update(const plab::pipeline::Image8& image, Clock::time_point now);

    // True once started when the detector could not be made (for good) or the last
    // detection failed (until the next one succeeds or reset()).
    bool unavailable() const;

    // Drops the detection in flight and the face; no effect before the first update().
    void reset();

    // Waits until the worker has nothing left to do (for a still picture, and for tests);
    // false when that took longer than the limit.
    bool waitUntilIdle(std::chrono::milliseconds limit);

private:
    struct Impl;
    FaceDetectorFactory factory_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace lumetra
