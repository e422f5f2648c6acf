#include "components/facemesh/face_detector.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "components/facemesh/picture_sampling.h"
#include "components/netrun/model_error.h"
#include "components/netrun/network.h"

namespace lumetra::facemesh {

namespace {

constexpr std::size_t kAnchorCount = 896;
constexpr std::size_t kRegressorValues = 16;
// Logits beyond this are clipped, as the detector's decoder expects.
constexpr float kLogitClip = 100.0f;

float overlap(const FaceDetection& a, const FaceDetection& b) {
    const float ix = std::min(a.centreX + a.width / 2, b.centreX + b.width / 2) -
                     std::max(a.centreX - a.width / 2, b.centreX - b.width / 2);
    const float iy = std::min(a.centreY + a.height / 2, b.centreY + b.height / 2) -
                     std::max(a.centreY - a.height / 2, b.centreY - b.height / 2);
    if (ix <= 0 || iy <= 0) return 0;
    const float intersection = ix * iy;
    const float unionArea = a.width * a.height + b.width * b.height - intersection;
    return unionArea > 0 ? intersection / unionArea : 0;
}

}  // namespace

const std::vector<Anchor>& detectorAnchors() {
    static const std::vector<Anchor> anchors = [] {
        std::vector<Anchor> out;
        out.reserve(kAnchorCount);
        for (const auto& [grid, perCell] : {std::pair{16, 2}, std::pair{8, 6}}) {
            for (int y = 0; y < grid; ++y) {
                for (int x = 0; x < grid; ++x) {
                    for (int k = 0; k < perCell; ++k) {
                        out.push_back({(static_cast<float>(x) + 0.5f) / static_cast<float>(grid),
                                       (static_cast<float>(y) + 0.5f) / static_cast<float>(grid)});
                    }
                }
            }
        }
        return out;
    }();
    return anchors;
}

std::vector<FaceDetection> decodeDetections(std::span<const float> logits, std::span<const float> regressors,
                                            float minScore) {
    const std::vector<Anchor>& anchors = detectorAnchors();
    if (logits.size() != anchors.size() || regressors.size() != anchors.size() * kRegressorValues) {
        throw FaceMeshError("the face detector's outputs have unexpected sizes");
    }
    constexpr float scale = kDetectorInputSize;
    std::vector<FaceDetection> out;
    for (std::size_t i = 0; i < anchors.size(); ++i) {
        const float logit = std::clamp(logits[i], -kLogitClip, kLogitClip);
        const float score = 1.0f / (1.0f + std::exp(-logit));
        if (!(score >= minScore)) continue;
        const float* r = regressors.data() + i * kRegressorValues;
        FaceDetection d;
        d.score = score;
        d.centreX = anchors[i].x + r[0] / scale;
        d.centreY = anchors[i].y + r[1] / scale;
        d.width = r[2] / scale;
        d.height = r[3] / scale;
        for (std::size_t k = 0; k < d.keypoints.size(); ++k) {
            d.keypoints[k] = {anchors[i].x + r[4 + 2 * k] / scale, anchors[i].y + r[5 + 2 * k] / scale};
        }
        // A box that is not finite would turn into a crop of NaN coordinates; it is no face.
        const bool finite = std::isfinite(d.centreX) && std::isfinite(d.centreY) && std::isfinite(d.width) &&
                            std::isfinite(d.height) &&
                            std::all_of(d.keypoints.begin(), d.keypoints.end(),
                                        [](Point2 p) { return std::isfinite(p.x) && std::isfinite(p.y); });
        if (finite && d.width > 0 && d.height > 0) out.push_back(d);
    }
    return out;
}

std::vector<FaceDetection> suppressOverlaps(std::vector<FaceDetection> detections, float maxOverlap) {
    std::sort(detections.begin(), detections.end(),
              [](const FaceDetection& a, const FaceDetection& b) { return a.score > b.score; });
    std::vector<FaceDetection> kept;
    std::vector<bool> used(detections.size(), false);
    for (std::size_t i = 0; i < detections.size(); ++i) {
        if (used[i]) continue;
        // The best box's cluster, averaged by score: steadier than the single best box.
        FaceDetection sum{};
        float weight = 0;
        for (std::size_t j = i; j < detections.size(); ++j) {
            if (used[j] || (j != i && overlap(detections[i], detections[j]) <= maxOverlap)) continue;
            used[j] = true;
            const FaceDetection& d = detections[j];
            const float w = d.score;
            weight += w;
            sum.centreX += w * d.centreX;
            sum.centreY += w * d.centreY;
            sum.width += w * d.width;
            sum.height += w * d.height;
            for (std::size_t k = 0; k < sum.keypoints.size(); ++k) {
                sum.keypoints[k].x += w * d.keypoints[k].x;
                sum.keypoints[k].y += w * d.keypoints[k].y;
            }
        }
        FaceDetection merged = detections[i];
        merged.centreX = sum.centreX / weight;
        merged.centreY = sum.centreY / weight;
        merged.width = sum.width / weight;
        merged.height = sum.height / weight;
        for (std::size_t k = 0; k < sum.keypoints.size(); ++k) {
            merged.keypoints[k] = {sum.keypoints[k].x / weight, sum.keypoints[k].y / weight};
        }
        kept.push_back(merged);
    }
    return kept;
}

struct FaceDetector::Impl {
    netrun::Network net;
    int scores = -1;      // output holding the 896 score logits
    int regressors = -1;  // output holding the 896 x 16 box values

    explicit Impl(std::span<const std::uint8_t> tflite, const netrun::KernelSet& kernels) : net(tflite, kernels) {
        const std::vector<std::int32_t>& in = net.inputShape(0);
        if (net.inputCount() != 1 || in != std::vector<std::int32_t>{1, kDetectorInputSize, kDetectorInputSize, 3}) {
            throw FaceMeshError("the face detector network does not take one 128 x 128 RGB picture");
        }
        // The outputs are told apart by their sizes, not by names a re-export could change.
        for (int i = 0; i < net.outputCount(); ++i) {
            const std::size_t n = net.output(i).size();
            if (n == kAnchorCount) scores = i;
            if (n == kAnchorCount * kRegressorValues) regressors = i;
        }
        if (scores < 0 || regressors < 0) throw FaceMeshError("the face detector network has unexpected outputs");
    }
};

FaceDetector::FaceDetector(std::span<const std::uint8_t> tflite, const netrun::KernelSet& kernels) try
    : impl_(std::make_unique<Impl>(tflite, kernels)) {
} catch (const netrun::ModelError& e) {
    throw FaceMeshError(std::string("the face detector network cannot be used: ") + e.what());
}

FaceDetector FaceDetector::fromBundle(const Bundle& bundle, const netrun::KernelSet& kernels) {
    return FaceDetector(bundle.bytesOf(kDetectorEntry), kernels);
}

FaceDetector::FaceDetector(FaceDetector&&) noexcept = default;
FaceDetector& FaceDetector::operator=(FaceDetector&&) noexcept = default;
FaceDetector::~FaceDetector() = default;

std::vector<FaceDetection> FaceDetector::detect(const RgbImageView& image, float minScore) {
    Impl& m = *impl_;
    // [0, 255] -> [-1, 1].
    const Letterbox box = letterbox(image, kDetectorInputSize, {1.0f / 127.5f, -1.0f}, m.net.input(0));
    m.net.run();
    std::vector<FaceDetection> found =
        suppressOverlaps(decodeDetections(m.net.output(m.scores), m.net.output(m.regressors), minScore));
    // Unit square of the letterboxed input -> picture pixels (the rounded size sets the scale).
    const float toX = static_cast<float>(image.width) / static_cast<float>(box.width);
    const float toY = static_cast<float>(image.height) / static_cast<float>(box.height);
    const auto toPicture = [&](Point2 p) {
        return Point2{(p.x * kDetectorInputSize - static_cast<float>(box.left)) * toX,
                      (p.y * kDetectorInputSize - static_cast<float>(box.top)) * toY};
    };
    for (FaceDetection& d : found) {
        const Point2 c = toPicture({d.centreX, d.centreY});
        d.centreX = c.x;
        d.centreY = c.y;
        d.width *= kDetectorInputSize * toX;
        d.height *= kDetectorInputSize * toY;
        for (Point2& k : d.keypoints) k = toPicture(k);
    }
    return found;
}

std::vector<FaceDetection> FaceDetector::detectInTile(const RgbImageView& image, const PictureTile& tile,
                                                      float minScore) {
    if (tile.left < 0 || tile.top < 0 || tile.width <= 0 || tile.height <= 0 || tile.left + tile.width > image.width ||
        tile.top + tile.height > image.height) {
        throw FaceMeshError("the search tile lies outside the picture");
    }
    const RgbImageView view{image.pixels + static_cast<std::size_t>(tile.top) * image.stride +
                                static_cast<std::size_t>(tile.left) * 3,
                            tile.width, tile.height, image.stride};
    std::vector<FaceDetection> found = detect(view, minScore);
    const float dx = static_cast<float>(tile.left);
    const float dy = static_cast<float>(tile.top);
    for (FaceDetection& d : found) {
        d.centreX += dx;
        d.centreY += dy;
        for (Point2& keypoint : d.keypoints) keypoint = {keypoint.x + dx, keypoint.y + dy};
    }
    return found;
}

std::vector<PictureTile> searchTiles(int width, int height) {
    constexpr int kMinTiledSide = 64;
    std::vector<PictureTile> tiles;
    if (width < kMinTiledSide || height < kMinTiledSide) return tiles;
    const int tileWidth = width / 2;
    const int tileHeight = height / 2;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            // The last row and column end at the picture's far edges.
            const int left = column == 2 ? width - tileWidth : column * width / 4;
            const int top = row == 2 ? height - tileHeight : row * height / 4;
            tiles.push_back({left, top, tileWidth, tileHeight});
        }
    }
    return tiles;
}

}  // namespace lumetra::facemesh
