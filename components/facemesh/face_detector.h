#pragma once
// The short-range face detector: letterboxes a picture to 128 x 128, runs the network, decodes
// its 896 anchors, keeps the boxes above a score and merges overlapping ones.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "components/facemesh/bundle.h"
#include "components/facemesh/geometry.h"
#include "components/netrun/kernels.h"

namespace lumetra::facemesh {

inline constexpr int kDetectorInputSize = 128;

enum class FaceKeypoint { RightEye, LeftEye, NoseTip, Mouth, RightEar, LeftEar };

// Everything in pixels of the picture passed to detect().
struct FaceDetection {
    float score = 0;  // 0 to 1
    float centreX = 0, centreY = 0, width = 0, height = 0;
    std::array<Point2, 6> keypoints{};  // indexed by FaceKeypoint

    Point2 keypoint(FaceKeypoint k) const { return keypoints[static_cast<std::size_t>(k)]; }
};

// One anchor of the network's output, in the unit square of its input.
struct Anchor {
    float x = 0, y = 0;
};

// The 896 anchors in the network's output order: a 16 x 16 grid with 2 anchors a cell (stride
// 8), then an 8 x 8 grid with 6 a cell (the three stride-16 layers).
const std::vector<Anchor>& detectorAnchors();

// Decodes raw outputs (896 score logits, 896 x 16 regressors) into boxes in the unit square
// of the network input, keeping those whose score reaches minScore.
std::vector<FaceDetection> decodeDetections(std::span<const float> logits, std::span<const float> regressors,
                                            float minScore);

// Merges boxes that overlap by more than `maxOverlap` (intersection over union) into their
// score-weighted mean, best first; the result is sorted by score.
std::vector<FaceDetection> suppressOverlaps(std::vector<FaceDetection> detections, float maxOverlap = 0.3f);

// A rectangle of a picture, in its pixels.
struct PictureTile {
    int left = 0, top = 0, width = 0, height = 0;
};

// Where the landmarker looks for a small face when the whole picture shows none: three by
// three overlapping tiles of half the picture's width and height, row by row, so that a face
// up to a quarter of the picture wide lies whole in one of them. None for pictures under 64
// pixels on a side.
std::vector<PictureTile> searchTiles(int width, int height);

class FaceDetector {
public:
    // Throws FaceMeshError when the network does not load or is not the face detector.
    explicit FaceDetector(std::span<const std::uint8_t> tflite,
                          const netrun::KernelSet& kernels = netrun::bestKernels());
    static FaceDetector fromBundle(const Bundle& bundle, const netrun::KernelSet& kernels = netrun::bestKernels());

    FaceDetector(FaceDetector&&) noexcept;
    FaceDetector& operator=(FaceDetector&&) noexcept;
    ~FaceDetector();

    // Faces whose score reaches minScore, best first, in pixels of the picture. Not for
    // concurrent calls on one object.
    std::vector<FaceDetection> detect(const RgbImageView& image, float minScore);

    // detect() on one tile of the picture, the boxes in pixels of the whole picture. The
    // network sees the whole picture at 128 pixels, where a face of a tenth of its width is
    // too small to find; in a tile it is twice the size.
    std::vector<FaceDetection> detectInTile(const RgbImageView& image, const PictureTile& tile, float minScore);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace lumetra::facemesh
