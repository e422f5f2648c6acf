#include "app/tracking/bundled_face_detector.h"

#include <algorithm>
#include <cmath>

#include "app/tracking/tracking_files.h"
#include "components/facemesh/bundle.h"
#include "components/facemesh/face_landmarker.h"

namespace lumetra {

namespace {

// Far beyond any bitmap; keeps the conversion to unsigned within range.
constexpr float kLargestEdge = 1.0e6f;

std::uint32_t edge(float v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0f, kLargestEdge))); }

class BundledFaceDetector final : public FaceDetectorNetwork {
public:
    explicit BundledFaceDetector(std::unique_ptr<facemesh::FaceLandmarker> networks) : networks_(std::move(networks)) {
        settings_.maxFaces = kMaxFaces;
        settings_.minDetectionScore = kMinFaceScore;
    }

    std::vector<BitmapFace> detect(const GreyBitmap& bitmap) override {
        // The network takes colour; grey is the same value in all three channels.
        rgb_.resize(bitmap.pixels.size() * 3);
        for (std::size_t i = 0; i < bitmap.pixels.size(); ++i) {
            rgb_[3 * i] = rgb_[3 * i + 1] = rgb_[3 * i + 2] = bitmap.pixels[i];
        }
        const facemesh::RgbImageView view{rgb_.data(), bitmap.width, bitmap.height, std::size_t(bitmap.width) * 3};
        std::vector<BitmapFace> faces;
        for (const facemesh::ConfirmedFace& face : networks_->findFaces(view, settings_)) {
            faces.push_back(bitmapFace(face.detection));
        }
        return faces;
    }

private:
    // The largest face is the one used, so a few are confirmed.
    static constexpr int kMaxFaces = 4;
    std::unique_ptr<facemesh::FaceLandmarker> networks_;
    facemesh::LandmarkerSettings settings_;
    std::vector<std::uint8_t> rgb_;
};

}  // namespace

BitmapFace bitmapFace(const facemesh::FaceDetection& detection) {
    BitmapFace face;
    face.score = detection.score;
    const float left = detection.centreX - detection.width / 2.0f;
    const float top = detection.centreY - detection.height / 2.0f;
    if (!std::isfinite(left) || !std::isfinite(top) || !(detection.width > 0.0f) || !(detection.height > 0.0f) ||
        !std::isfinite(detection.width) || !std::isfinite(detection.height)) {
        face.readable = false;
        return face;
    }
    face.x = edge(left);
    face.y = edge(top);
    face.width = edge(left + detection.width) - std::min(face.x, edge(left + detection.width));
    face.height = edge(top + detection.height) - std::min(face.y, edge(top + detection.height));
    return face;
}

std::unique_ptr<FaceDetectorNetwork> loadFaceDetector(const std::filesystem::path& directory) {
    const std::vector<std::uint8_t> bytes = readLandmarkerBundle(directory / kLandmarkerBundleName);
    const facemesh::BundleParse parsed = facemesh::parseBundle(bytes);
    if (!parsed.bundle) throw TrackingStartError("the face bundle cannot be used: " + parsed.error);
    // The networks copy what they need; the bundle's bytes may go.
    return std::make_unique<BundledFaceDetector>(std::make_unique<facemesh::FaceLandmarker>(
        facemesh::FaceDetector::fromBundle(*parsed.bundle), facemesh::LandmarkNetwork::fromBundle(*parsed.bundle)));
}

std::unique_ptr<FaceDetectorNetwork> loadBundledFaceDetector() { return loadFaceDetector(executableDirectory()); }

}  // namespace lumetra
