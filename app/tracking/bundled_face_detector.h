#pragma once
// The bundled face networks answering the detection seam: the short-range detector finds the
// faces, and the landmark network confirms each one (its face presence), so that a rose or a
// pattern the detector takes for a face is no face.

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

// The networks of the bundle in `directory`. Throws TrackingStartError or
// facemesh::FaceMeshError.
std::unique_ptr<FaceDetectorNetwork> loadFaceDetector(const std::filesystem::path& directory);

}  // namespace lumetra
