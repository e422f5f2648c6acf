#include "components/facemesh/face_landmarker.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <opencv2/imgproc.hpp>

namespace lumetra::facemesh {

namespace {

constexpr float kRegionScale = 1.5f;

}  // namespace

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

void cropFace(const RgbImageView& image, const FaceRegion& region, std::span<std::uint8_t> crop) {
    constexpr int size = kLandmarkInputSize;
    if (crop.size() != static_cast<std::size_t>(size) * size * 3) throw FaceMeshError("the crop buffer has the wrong size");
    // Crop pixel centre (u + 0.5, v + 0.5) lands on the picture point
    //   centre + side * ((u + 0.5) / size - 0.5) * xAxis + side * ((v + 0.5) / size - 0.5) * yAxis,
    // whose pixel index is that point minus 0.5.
    const float c = std::cos(region.rotation);
    const float s = std::sin(region.rotation);
    const float step = region.side / size;
    const float half = 0.5f * step - 0.5f * region.side;
    const cv::Matx23f cropToPicture(c * step, -s * step, region.centreX + c * half - s * half - 0.5f,  //
                                    s * step, c * step, region.centreY + s * half + c * half - 0.5f);
    try {
        const cv::Mat rgb(image.height, image.width, CV_8UC3, const_cast<std::uint8_t*>(image.pixels), image.stride);
        cv::Mat out(size, size, CV_8UC3, crop.data());
        cv::warpAffine(rgb, out, cropToPicture, out.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                       cv::BORDER_CONSTANT, cv::Scalar::all(0));
    } catch (const cv::Exception& e) {
        throw FaceMeshError(std::string("cutting out the face failed: ") + e.what());
    }
}

std::unique_ptr<FaceLandmarker> FaceLandmarker::fromBundle(std::span<const std::uint8_t> bundleBytes) {
    BundleParse parsed = parseBundle(bundleBytes);
    if (!parsed.bundle) throw FaceMeshError(parsed.error);
    FaceDetector detector = FaceDetector::fromBundle(*parsed.bundle);
    LandmarkNetwork landmarks = LandmarkNetwork::fromBundle(*parsed.bundle);
    return std::make_unique<FaceLandmarker>(std::move(detector), std::move(landmarks));
}

FaceLandmarker::FaceLandmarker(FaceDetector detector, LandmarkNetwork landmarks)
    : detector_(std::move(detector)), landmarks_(std::move(landmarks)) {}

std::vector<FaceLandmarks> FaceLandmarker::detect(const RgbImageView& image, const LandmarkerSettings& settings) {
    std::vector<FaceLandmarks> faces;
    if (settings.maxFaces <= 0) return faces;
    const std::vector<FaceDetection> detections = detector_.detectAnywhere(image, settings.minDetectionScore);
    constexpr int size = kLandmarkInputSize;
    crop_.resize(static_cast<std::size_t>(size) * size * 3);
    for (const FaceDetection& detection : detections) {
        if (static_cast<int>(faces.size()) >= settings.maxFaces) break;
        const FaceRegion region = faceRegion(detection);
        cropFace(image, region, crop_);
        LandmarkOutput out = landmarks_.run({crop_.data(), size, size, static_cast<std::size_t>(size) * 3});
        if (!(out.presence >= settings.minPresence)) continue;
        const float c = std::cos(region.rotation);
        const float s = std::sin(region.rotation);
        FaceLandmarks face;
        face.detectionScore = detection.score;
        face.presence = out.presence;
        face.points.reserve(out.points.size());
        for (const Point3& p : out.points) {
            // Crop pixels (0 to size) -> picture pixels.
            const float u = (p.x / size - 0.5f) * region.side;
            const float v = (p.y / size - 0.5f) * region.side;
            face.points.push_back({region.centreX + c * u - s * v, region.centreY + s * u + c * v, p.z / size * region.side});
        }
        faces.push_back(std::move(face));
    }
    return faces;
}

}  // namespace lumetra::facemesh
