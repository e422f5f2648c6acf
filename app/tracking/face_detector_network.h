#pragma once
// The face detector behind FaceDetection, as a seam: the bundled short-range detector
// network in the program, a scripted stand-in in tests.

#include <functional>
#include <memory>
#include <vector>

#include "app/tracking/detection_bitmap.h"

namespace lumetra {

class FaceDetectorNetwork {
public:
    virtual ~FaceDetectorNetwork() = default;
    // The faces in the bitmap, in its pixels, in the detector's order. Throws when the
    // detection fails.
    virtual std::vector<BitmapFace> detect(const GreyBitmap& bitmap) = 0;
};

// Makes the detector. Runs on the detection worker, so a slow load never holds up the
// camera; throws (or returns null) when there is no usable detector.
using FaceDetectorFactory = std::function<std::unique_ptr<FaceDetectorNetwork>()>;

// The short-range detector network from face_landmarker.task in the program's folder.
std::unique_ptr<FaceDetectorNetwork> loadBundledFaceDetector();

}  // namespace lumetra
