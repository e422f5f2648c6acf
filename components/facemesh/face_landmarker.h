#pragma once
// Face landmarks for single pictures: every call finds the faces afresh (detector), cuts a
// turned square around each (1.5 x the box, eyes level), runs the landmark network on it and
// maps the points back into the picture.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "components/facemesh/face_detector.h"
#include "components/facemesh/geometry.h"
#include "components/facemesh/landmark_network.h"

namespace lumetra::facemesh {

struct LandmarkerSettings {
    int maxFaces = 1;
    float minDetectionScore = 0.5f;
    float minPresence = 0.5f;
};

// The square the landmark network sees, in picture pixels.
struct FaceRegion {
    float centreX = 0, centreY = 0;
    float side = 0;
    float rotation = 0;  // radians; the crop's x axis points along (cos, sin) in the picture
};

struct FaceLandmarks {
    // x, y in picture pixels; z in the same scale as x, relative to the face's centre depth.
    std::vector<Point3> points;
    float detectionScore = 0;
    float presence = 0;
};

// The region around a detection: a square 1.5 x the box's longer side, turned by the angle of
// the line from the right eye to the left eye.
FaceRegion faceRegion(const FaceDetection& detection);

// Cuts the region out of the picture into `crop` (kLandmarkInputSize squared RGB pixels),
// bilinearly, black outside the picture.
void cropFace(const RgbImageView& image, const FaceRegion& region, std::span<std::uint8_t> crop);

class FaceLandmarker {
public:
    // Parses the bundle and loads its networks; throws FaceMeshError. The bytes are not kept.
    static std::unique_ptr<FaceLandmarker> fromBundle(std::span<const std::uint8_t> bundleBytes);

    FaceLandmarker(FaceDetector detector, LandmarkNetwork landmarks);

    // Faces best first, at most settings.maxFaces. Not for concurrent calls on one object.
    std::vector<FaceLandmarks> detect(const RgbImageView& image, const LandmarkerSettings& settings);

    int pointCount() const { return landmarks_.pointCount(); }

private:
    FaceDetector detector_;
    LandmarkNetwork landmarks_;
    std::vector<std::uint8_t> crop_;
};

}  // namespace lumetra::facemesh
