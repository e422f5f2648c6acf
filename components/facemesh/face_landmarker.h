#pragma once
// Face landmarks for a stream of pictures. A face is found by the detector and confirmed by
// the landmark network: its face presence, and its points staying put when the crop is cut
// again around them. From then on each picture's region comes from the
// previous picture's points (the turned square around them), so the detector runs again only
// when a face is lost (its presence falls below the threshold or it leaves the picture) or
// fewer faces are followed than asked for. Small faces are looked for tile by tile when the
// whole picture shows none, on the first such picture and then only now and then.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "components/facemesh/face_detector.h"
#include "components/facemesh/geometry.h"
#include "components/facemesh/landmark_network.h"
#include "components/facemesh/picture_sampling.h"

namespace lumetra::facemesh {

struct LandmarkerSettings {
    int maxFaces = 1;
    float minDetectionScore = 0.5f;
    float minPresence = 0.5f;  // a followed face stays while its presence reaches this
};

struct FaceLandmarks {
    // x, y in picture pixels; z in the same scale as x, relative to the face's centre depth.
    std::vector<Point3> points;
    float detectionScore = 0;  // of the detection that found the face
    float presence = 0;
};

// A detection together with the landmarks that confirmed it.
struct ConfirmedFace {
    FaceDetection detection;
    FaceLandmarks landmarks;
};

// The presence a new detection needs before it counts as a face. Stricter than the presence
// that keeps a followed face: the detector alone answers to roses, rockets and helmets.
float confirmationPresence(const LandmarkerSettings& settings);

// The region around a detection: a square 1.5 x the box's longer side, turned by the angle of
// the line from the right eye to the left eye.
FaceRegion faceRegion(const FaceDetection& detection);

// The region around a face's points, for the next picture: the square 1.5 x the longer side of
// their bounding box in the face's own frame, turned by the angle of the line between the outer
// eye corners (mesh points 33 and 263).
FaceRegion regionFromLandmarks(std::span<const Point3> points);

class FaceLandmarker {
public:
    // Parses the bundle and loads its networks; throws FaceMeshError. The bytes are not kept.
    static std::unique_ptr<FaceLandmarker> fromBundle(std::span<const std::uint8_t> bundleBytes,
                                                      const netrun::KernelSet& kernels = netrun::bestKernels());

    FaceLandmarker(FaceDetector detector, LandmarkNetwork landmarks);

    // Faces, followed ones first, at most settings.maxFaces. A picture of another size than
    // the last one starts afresh. Not for concurrent calls on one object.
    std::vector<FaceLandmarks> detect(const RgbImageView& image, const LandmarkerSettings& settings);

    // Faces found afresh by the detector and confirmed by the landmark network, best first,
    // at most settings.maxFaces; nothing is followed. The tile search follows the same
    // schedule as in detect().
    std::vector<ConfirmedFace> findFaces(const RgbImageView& image, const LandmarkerSettings& settings);

    // Forgets the followed faces: the next picture is looked at afresh.
    void forgetFaces();

    int pointCount() const { return landmarks_.pointCount(); }

    // How often each network has run since the landmarker was made: what following a face
    // saves, for tests and benchmarks.
    struct RunCounts {
        long detector = 0;
        long landmarks = 0;
    };
    const RunCounts& runCounts() const { return runs_; }

private:
    // Up to `wanted` confirmed faces whose centres lie in none of `taken` (which grows by
    // theirs): the whole picture, then, when it shows none and nothing is taken, the tiles.
    std::vector<ConfirmedFace> search(const RgbImageView& image, const LandmarkerSettings& settings, std::size_t wanted,
                                      std::vector<FaceRegion>& taken);
    // Confirmed faces among the detections, none whose centre lies in one of `taken`.
    void confirm(const RgbImageView& image, const std::vector<FaceDetection>& detections,
                 const LandmarkerSettings& settings, std::size_t wanted, std::vector<FaceRegion>& taken,
                 std::vector<ConfirmedFace>& found);
    FaceLandmarks toPicture(const LandmarkOutput& out, const FaceRegion& region, float detectionScore) const;
    bool tileSearchDue();

    struct FollowedFace {
        FaceRegion region;
        float detectionScore = 0;
    };

    FaceDetector detector_;
    LandmarkNetwork landmarks_;
    std::vector<FollowedFace> followed_;
    int followedWidth_ = 0, followedHeight_ = 0;
    int picturesWithoutFace_ = 0;
    std::size_t lastTile_ = 0;  // the search tile of the last find
    RunCounts runs_;
};

}  // namespace lumetra::facemesh
