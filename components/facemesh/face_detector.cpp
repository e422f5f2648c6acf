#include "components/facemesh/face_detector.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <opencv2/dnn.hpp>
#include <opencv2/imgproc.hpp>

#include "components/facemesh/onnx_net.h"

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

Letterbox letterbox(const RgbImageView& image, std::span<std::uint8_t> square) {
    if (image.pixels == nullptr || image.width <= 0 || image.height <= 0) {
        throw FaceMeshError("the face detector got an empty picture");
    }
    if (square.size() != static_cast<std::size_t>(kDetectorInputSize) * kDetectorInputSize * 3) {
        throw FaceMeshError("the detector input buffer has the wrong size");
    }
    const float fit = static_cast<float>(kDetectorInputSize) / static_cast<float>(std::max(image.width, image.height));
    Letterbox box;
    box.width = std::clamp(static_cast<int>(std::lround(static_cast<float>(image.width) * fit)), 1, kDetectorInputSize);
    box.height = std::clamp(static_cast<int>(std::lround(static_cast<float>(image.height) * fit)), 1, kDetectorInputSize);
    box.left = (kDetectorInputSize - box.width) / 2;
    box.top = (kDetectorInputSize - box.height) / 2;
    try {
        const cv::Mat rgb(image.height, image.width, CV_8UC3, const_cast<std::uint8_t*>(image.pixels), image.stride);
        cv::Mat out(kDetectorInputSize, kDetectorInputSize, CV_8UC3, square.data());
        out.setTo(cv::Scalar::all(0));
        cv::Mat target = out(cv::Rect(box.left, box.top, box.width, box.height));
        // Area averaging: a large frame shrinks to 128 pixels without aliasing.
        cv::resize(rgb, target, target.size(), 0, 0, cv::INTER_AREA);
    } catch (const cv::Exception& e) {
        throw FaceMeshError(std::string("letterboxing the picture failed: ") + e.what());
    }
    return box;
}

struct FaceDetector::Impl {
    cv::dnn::Net net;
    cv::Mat resized;
    cv::Mat square;
    cv::Mat blob;
    std::vector<cv::Mat> outputs;
    std::vector<cv::String> outputNames{"classificators", "regressors"};
    std::size_t lastTile = 0;  // the search tile of the last find
};

FaceDetector::FaceDetector(std::span<const std::uint8_t> onnx) : impl_(std::make_unique<Impl>()) {
    impl_->net = loadOnnx(onnx, "the face detector");
    // A blank picture checks the outputs' names and sizes now rather than on the first face.
    std::vector<std::uint8_t> blank(kDetectorInputSize * kDetectorInputSize * 3, 0);
    detect({blank.data(), kDetectorInputSize, kDetectorInputSize, kDetectorInputSize * 3}, 1.0f);
}

FaceDetector FaceDetector::fromBundle(const Bundle& bundle) {
    const BundleEntry* entry = bundle.find(kDetectorEntry);
    if (entry == nullptr) throw FaceMeshError("the bundle has no '" + std::string(kDetectorEntry) + "'");
    return FaceDetector(entry->bytes);
}

FaceDetector::FaceDetector(FaceDetector&&) noexcept = default;
FaceDetector& FaceDetector::operator=(FaceDetector&&) noexcept = default;
FaceDetector::~FaceDetector() = default;

std::vector<FaceDetection> FaceDetector::detect(const RgbImageView& image, float minScore) {
    Impl& m = *impl_;
    std::vector<FaceDetection> found;
    m.square.create(kDetectorInputSize, kDetectorInputSize, CV_8UC3);
    const Letterbox box = letterbox(image, {m.square.ptr<std::uint8_t>(), m.square.total() * 3});
    try {
        // [0, 255] -> [-1, 1].
        cv::dnn::blobFromImage(m.square, m.blob, 1.0 / 127.5, cv::Size(), cv::Scalar::all(127.5));
        m.net.setInput(m.blob);
        m.net.forward(m.outputs, m.outputNames);
        const cv::Mat& logits = m.outputs[0];
        const cv::Mat& regressors = m.outputs[1];
        if (logits.type() != CV_32F || regressors.type() != CV_32F || !logits.isContinuous() ||
            !regressors.isContinuous()) {
            throw FaceMeshError("the face detector's outputs are not float tensors");
        }
        found = decodeDetections({logits.ptr<float>(), logits.total()}, {regressors.ptr<float>(), regressors.total()},
                                 minScore);
    } catch (const cv::Exception& e) {
        throw FaceMeshError(std::string("the face detector failed: ") + e.what());
    }
    found = suppressOverlaps(std::move(found));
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

std::vector<FaceDetection> FaceDetector::detectAnywhere(const RgbImageView& image, float minScore) {
    std::vector<FaceDetection> found = detect(image, minScore);
    if (!found.empty()) return found;
    const std::vector<PictureTile> tiles = searchTiles(image.width, image.height);
    for (std::size_t k = 0; k < tiles.size(); ++k) {
        const std::size_t t = (impl_->lastTile + k) % tiles.size();
        const PictureTile& tile = tiles[t];
        const RgbImageView view{image.pixels + static_cast<std::size_t>(tile.top) * image.stride +
                                    static_cast<std::size_t>(tile.left) * 3,
                                tile.width, tile.height, image.stride};
        found = detect(view, minScore);
        if (found.empty()) continue;
        impl_->lastTile = t;
        const auto shift = [&](Point2& p) {
            p.x += static_cast<float>(tile.left);
            p.y += static_cast<float>(tile.top);
        };
        for (FaceDetection& d : found) {
            d.centreX += static_cast<float>(tile.left);
            d.centreY += static_cast<float>(tile.top);
            for (Point2& keypoint : d.keypoints) shift(keypoint);
        }
        return found;
    }
    return found;
}

}  // namespace lumetra::facemesh
