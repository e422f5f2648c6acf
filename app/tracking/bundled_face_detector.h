#pragma once
// The short-range face detector network (OpenCV dnn) answering the detection seam.

#include <filesystem>
#include <memory>

#include "app/tracking/face_detector_network.h"
#include "components/facemesh/face_detector.h"

namespace lumetra {

// Faces below this score are not faces.
inline constexpr float kMinFaceScore = 0.5f;

// The network's box (centre and size in pixels) as a rectangle in whole pixels: edges
// rounded, the part left of or above the bitmap cut off. A box without finite, positive
// numbers is unreadable.
BitmapFace bitmapFace(const facemesh::FaceDetection& detection);

// The detector of the bundle in `directory`. Throws TrackingStartError or
// facemesh::FaceMeshError.
std::unique_ptr<FaceDetectorNetwork> loadFaceDetector(const std::filesystem::path& directory);

}  // namespace lumetra
