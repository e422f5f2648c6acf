#include "components/facemesh/face_landmarker.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace lumetra::facemesh {

namespace {

constexpr float kRegionScale = 1.5f;
// Outer eye corners of the mesh: the line between them sets a followed face's rotation.
constexpr std::size_t kRightEyeCorner = 33;
constexpr std::size_t kLeftEyeCorner = 263;
// See confirmationPresence().
constexpr float kConfirmationPresence = 0.9f;
// How far (mean distance, as a share of the region's side) a new face's points may move when
// the crop is cut again around them.
constexpr float kMaxConfirmationShift = 0.015f;
// A picture without a face searches the tiles, and then every this many such pictures.
constexpr int kTileSearchInterval = 8;
// Regions smaller than this hold no face the landmark network could read.
constexpr float kMinRegionSide = 8.0f;

bool centreWithin(float x, float y, const FaceRegion& region) {
    const float c = std::cos(region.rotation);
    const float s = std::sin(region.rotation);
    const float dx = x - region.centreX;
    const float dy = y - region.centreY;
    const float half = region.side / 2;
    return std::fabs(c * dx + s * dy) <= half && std::fabs(-s * dx + c * dy) <= half;
}

bool centreTaken(float x, float y, const std::vector<FaceRegion>& taken) {
    return std::any_of(taken.begin(), taken.end(), [&](const FaceRegion& r) { return centreWithin(x, y, r); });
}

// A region worth cutting out of a picture of that size: finite, not tiny, not absurdly large.
bool usableRegion(const FaceRegion& r, int width, int height) {
    const float largest = 8.0f * static_cast<float>(std::max(width, height));
    return std::isfinite(r.centreX) && std::isfinite(r.centreY) && std::isfinite(r.rotation) &&
           std::isfinite(r.side) && r.side >= kMinRegionSide && r.side <= largest;
}

// The face has not left the picture while the centre of its points lies in it.
bool insidePicture(const FaceLandmarks& face, int width, int height) {
    double x = 0, y = 0;
    for (const Point3& p : face.points) {
        x += p.x;
        y += p.y;
    }
    const double n = static_cast<double>(face.points.size());
    if (n == 0) return false;
    x /= n;
    y /= n;
    return x >= 0 && y >= 0 && x <= width && y <= height;
}

float meanShift(const FaceLandmarks& a, const FaceLandmarks& b) {
    const std::size_t n = std::min(a.points.size(), b.points.size());
    if (n == 0) return std::numeric_limits<float>::infinity();
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i) sum += std::hypot(a.points[i].x - b.points[i].x, a.points[i].y - b.points[i].y);
    return static_cast<float>(sum / static_cast<double>(n));
}

}  // namespace

float confirmationPresence(const LandmarkerSettings& settings) {
    return std::max(settings.minPresence, kConfirmationPresence);
}

FaceRegion faceRegion(const FaceDetection& detection) {
    const Point2 right = detection.keypoint(FaceKeypoint::RightEye);
    const Point2 left = detection.keypoint(FaceKeypoint::LeftEye);
    FaceRegion region;
    region.centreX = detection.centreX;
    region.centreY = detection.centreY;
    region.side = kRegionScale * std::max(detection.width, detection.height);
    region.rotation = std::atan2(left.y - right.y, left.x - right.x);
    return region;
}

FaceRegion regionFromLandmarks(std::span<const Point3> points) {
    FaceRegion region;
    if (points.size() <= kLeftEyeCorner) {
        region.side = std::numeric_limits<float>::quiet_NaN();
        return region;
    }
    const Point3 right = points[kRightEyeCorner];
    const Point3 left = points[kLeftEyeCorner];
    region.rotation = std::atan2(left.y - right.y, left.x - right.x);
    const float c = std::cos(region.rotation);
    const float s = std::sin(region.rotation);
    // The bounding box in the face's own frame (x along the eyes).
    float lowU = std::numeric_limits<float>::max(), highU = std::numeric_limits<float>::lowest();
    float lowV = lowU, highV = highU;
    for (const Point3& p : points) {
        const float u = c * p.x + s * p.y;
        const float v = -s * p.x + c * p.y;
        lowU = std::min(lowU, u);
        highU = std::max(highU, u);
        lowV = std::min(lowV, v);
        highV = std::max(highV, v);
    }
    const float u = (lowU + highU) / 2;
    const float v = (lowV + highV) / 2;
    region.centreX = c * u - s * v;
    region.centreY = s * u + c * v;
    region.side = kRegionScale * std::max(highU - lowU, highV - lowV);
    return region;
}

std::unique_ptr<FaceLandmarker> FaceLandmarker::fromBundle(std::span<const std::uint8_t> bundleBytes,
                                                           const netrun::KernelSet& kernels) {
    BundleParse parsed = parseBundle(bundleBytes);
    if (!parsed.bundle) throw FaceMeshError(parsed.error);
    FaceDetector detector = FaceDetector::fromBundle(*parsed.bundle, kernels);
    LandmarkNetwork landmarks = LandmarkNetwork::fromBundle(*parsed.bundle, kernels);
    return std::make_unique<FaceLandmarker>(std::move(detector), std::move(landmarks));
}

FaceLandmarker::FaceLandmarker(FaceDetector detector, LandmarkNetwork landmarks)
    : detector_(std::move(detector)), landmarks_(std::move(landmarks)) {}

FaceLandmarks FaceLandmarker::toPicture(const LandmarkOutput& out, const FaceRegion& region,
                                        float detectionScore) const {
    FaceLandmarks face;
    face.detectionScore = detectionScore;
    face.presence = out.presence;
    face.points.reserve(out.points.size());
    const float depthScale = region.side / kLandmarkInputSize;
    for (const Point3& p : out.points) {
        const Point2 at = cropToPicture({p.x, p.y}, region, kLandmarkInputSize);
        face.points.push_back({at.x, at.y, p.z * depthScale});
    }
    return face;
}

void FaceLandmarker::confirm(const RgbImageView& image, const std::vector<FaceDetection>& detections,
                             const LandmarkerSettings& settings, std::size_t wanted, std::vector<FaceRegion>& taken,
                             std::vector<ConfirmedFace>& found) {
    for (const FaceDetection& detection : detections) {
        if (found.size() >= wanted) return;
        if (centreTaken(detection.centreX, detection.centreY, taken)) continue;
        const FaceRegion region = faceRegion(detection);
        if (!usableRegion(region, image.width, image.height)) continue;
        const LandmarkOutput& firstOut = landmarks_.run(image, region);
        ++runs_.landmarks;
        if (!(firstOut.presence >= confirmationPresence(settings))) continue;
        const FaceLandmarks first = toPicture(firstOut, region, detection.score);
        // A face's points stay where they are when the crop is cut again around them; what
        // the network makes up on a rocket or a helmet slides away.
        const FaceRegion again = regionFromLandmarks(first.points);
        if (!usableRegion(again, image.width, image.height)) continue;
        const LandmarkOutput& out = landmarks_.run(image, again);
        ++runs_.landmarks;
        const float shift = meanShift(first, toPicture(out, again, detection.score)) / again.side;
        if (!(out.presence >= settings.minPresence) || !(shift <= kMaxConfirmationShift)) continue;
        // The points of the detection's own crop: it frames the face more tightly than the
        // square around the points, and they come out a little more exact.
        found.push_back({detection, first});
        taken.push_back(region);
    }
}

bool FaceLandmarker::tileSearchDue() { return picturesWithoutFace_ % kTileSearchInterval == 0; }

std::vector<ConfirmedFace> FaceLandmarker::findFaces(const RgbImageView& image, const LandmarkerSettings& settings) {
    std::vector<FaceRegion> taken;
    std::vector<ConfirmedFace> found = search(image, settings, static_cast<std::size_t>(std::max(settings.maxFaces, 0)), taken);
    picturesWithoutFace_ = found.empty() ? picturesWithoutFace_ + 1 : 0;
    return found;
}

std::vector<ConfirmedFace> FaceLandmarker::search(const RgbImageView& image, const LandmarkerSettings& settings,
                                                  std::size_t wanted, std::vector<FaceRegion>& taken) {
    std::vector<ConfirmedFace> found;
    if (wanted == 0) return found;
    ++runs_.detector;
    confirm(image, detector_.detect(image, settings.minDetectionScore), settings, wanted, taken, found);
    if (!found.empty() || !taken.empty() || !tileSearchDue()) return found;
    const std::vector<PictureTile> tiles = searchTiles(image.width, image.height);
    for (std::size_t k = 0; k < tiles.size() && found.empty(); ++k) {
        // The tile of the last find first: a face moves little between pictures.
        const std::size_t t = (lastTile_ + k) % tiles.size();
        ++runs_.detector;
        confirm(image, detector_.detectInTile(image, tiles[t], settings.minDetectionScore), settings, wanted, taken,
                found);
        if (!found.empty()) lastTile_ = t;
    }
    return found;
}

std::vector<FaceLandmarks> FaceLandmarker::detect(const RgbImageView& image, const LandmarkerSettings& settings) {
    std::vector<FaceLandmarks> faces;
    if (image.width != followedWidth_ || image.height != followedHeight_) {
        followed_.clear();
        followedWidth_ = image.width;
        followedHeight_ = image.height;
    }
    const std::size_t wanted = static_cast<std::size_t>(std::max(settings.maxFaces, 0));
    std::vector<FollowedFace> next;
    std::vector<FaceRegion> taken;
    for (const FollowedFace& face : followed_) {
        if (faces.size() >= wanted) break;
        // Two followed regions that have slid onto one face are one face.
        if (centreTaken(face.region.centreX, face.region.centreY, taken)) continue;
        const LandmarkOutput& out = landmarks_.run(image, face.region);
        ++runs_.landmarks;
        if (!(out.presence >= settings.minPresence)) continue;
        FaceLandmarks found = toPicture(out, face.region, face.detectionScore);
        const FaceRegion region = regionFromLandmarks(found.points);
        if (!insidePicture(found, image.width, image.height) || !usableRegion(region, image.width, image.height)) continue;
        next.push_back({region, face.detectionScore});
        taken.push_back(region);
        faces.push_back(std::move(found));
    }
    if (faces.size() < wanted) {
        for (ConfirmedFace& face : search(image, settings, wanted - faces.size(), taken)) {
            const FaceRegion region = regionFromLandmarks(face.landmarks.points);
            if (usableRegion(region, image.width, image.height)) next.push_back({region, face.detection.score});
            faces.push_back(std::move(face.landmarks));
        }
    }
    followed_ = std::move(next);
    picturesWithoutFace_ = faces.empty() ? picturesWithoutFace_ + 1 : 0;
    return faces;
}

void FaceLandmarker::forgetFaces() {
    followed_.clear();
    picturesWithoutFace_ = 0;
}

}  // namespace lumetra::facemesh
