#include "engine/face/face_tracker.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace plab::face {
namespace {

constexpr double kFadeInSeconds = 0.15;
constexpr double kLossHoldSeconds = 0.3;
constexpr double kFadeOutSeconds = 0.15;
constexpr double kMaxExtrapolationSeconds = 0.1;

// Points slower than this (face sizes per second) are noise and stay put; from twice this
// speed on they are extrapolated by their full velocity.
constexpr float kExtrapolationSpeed = 0.1f;

// A lost face that comes back within this many face sizes of where it was continues its
// filters instead of restarting them.
constexpr float kReturnDistance = 0.25f;

constexpr float kPointMinCutoff = 1.0f;
constexpr float kPointBeta = 40.0f;

// Lids and irises move quickly (blinks, glances), so their speed estimate reacts faster.
float derivativeCutoffFor(std::size_t group) {
    switch (static_cast<LandmarkGroup>(group)) {
        case LandmarkGroup::LeftUpperLid:
        case LandmarkGroup::RightUpperLid:
        case LandmarkGroup::LeftLowerLid:
        case LandmarkGroup::RightLowerLid:
        case LandmarkGroup::LeftIris:
        case LandmarkGroup::RightIris:
            return 5.0f;
        default:
            return 1.0f;
    }
}

float smoothStep(float u) { return u * u * (3.0f - 2.0f * u); }

float length(plsh::float2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

}  // namespace

float FaceTracker::visibilityAt(double time) const {
    if (!updated_) return 0.0f;
    // The ramp is rounded to float before it is combined, so that a fade which has run its
    // full course lands on exactly 0 or 1 despite the rounding of the time stamps.
    float visibility = 0.0f;
    if (lostTime_ < 0) {
        visibility = appearanceVisibility_ + static_cast<float>((time - appearanceTime_) / kFadeInSeconds);
    } else {
        const double fading = std::max(0.0, time - lostTime_ - kLossHoldSeconds);
        visibility = lossVisibility_ - static_cast<float>(fading / kFadeOutSeconds);
    }
    return std::clamp(visibility, 0.0f, 1.0f);
}

void FaceTracker::update(const std::optional<Landmarks>& landmarks, double time) {
    const float dt = updated_ ? static_cast<float>(time - lastUpdateTime_) : 0.0f;

    // "!(scale > 0)" also treats a NaN scale as no face.
    if (!landmarks || !(landmarks->scale > 0.0f)) {
        if (tracked()) {
            lossVisibility_ = visibilityAt(time);
            lostTime_ = time;
        }
        return;
    }

    lastUpdateTime_ = time;
    const float visibility = updated_ ? visibilityAt(time) : 0.0f;
    // A visible face continues smoothly; an invisible one, or a lost one that comes back
    // elsewhere, restarts its filters so the points do not glide across the picture.
    if (!(visibility > 0.0f)) {
        reset(visibility, time);
    } else if (!tracked()) {
        if (returnedNearby(*landmarks)) {
            appearanceVisibility_ = visibility;
            appearanceTime_ = time;
        } else {
            reset(visibility, time);
        }
    }

    updated_ = true;
    lostTime_ = -1;
    smoothedScale_ = std::max(1.0f, scaleFilter_.filter(landmarks->scale, dt, 1.0f));

    // Speeds are measured in face sizes per second, so the smoothing behaves the same for a
    // face near the camera and one far away.
    const float speedScale = 1.0f / smoothedScale_;
    for (std::size_t g = 0; g < kLandmarkGroupCount; ++g) {
        const std::vector<plsh::float2>& raw = landmarks->groups[g];
        std::vector<PointFilter>& filters = pointFilters_[g];
        if (filters.size() != raw.size()) {
            const float derivativeCutoff = derivativeCutoffFor(g);
            const OneEuroFilter fresh{kPointMinCutoff, kPointBeta, derivativeCutoff};
            filters.assign(raw.size(), PointFilter{fresh, fresh});
        }
        std::vector<plsh::float2>& points = smoothedPoints_[g];
        std::vector<plsh::float2>& velocities = velocities_[g];
        points.resize(raw.size());
        velocities.resize(raw.size());
        for (std::size_t k = 0; k < raw.size(); ++k) {
            PointFilter& filter = filters[k];
            points[k] = {filter.x.filter(raw[k].x, dt, speedScale), filter.y.filter(raw[k].y, dt, speedScale)};
            velocities[k] = {filter.x.derivative, filter.y.derivative};
        }
    }
}

bool FaceTracker::returnedNearby(const Landmarks& landmarks) const {
    double distanceSum = 0.0;
    std::size_t pointCount = 0;
    for (std::size_t g = 0; g < kLandmarkGroupCount; ++g) {
        const std::vector<plsh::float2>& raw = landmarks.groups[g];
        const std::vector<plsh::float2>& smoothed = smoothedPoints_[g];
        if (raw.empty() || raw.size() != smoothed.size()) continue;
        for (std::size_t k = 0; k < raw.size(); ++k) {
            distanceSum += length({raw[k].x - smoothed[k].x, raw[k].y - smoothed[k].y});
        }
        pointCount += raw.size();
    }
    const double meanDistance = pointCount == 0 ? 0.0 : distanceSum / static_cast<double>(pointCount);
    return meanDistance <= kReturnDistance * std::max(1.0f, smoothedScale_);
}

void FaceTracker::reset(float visibility, double time) {
    for (std::vector<PointFilter>& filters : pointFilters_) filters.clear();
    scaleFilter_.initialised = false;
    // A face that was being tracked keeps fading in; any other starts from where its
    // visibility stands now.
    if (!tracked()) {
        appearanceVisibility_ = visibility;
        appearanceTime_ = time;
    }
}

std::optional<FaceTracker::Frame> FaceTracker::at(double time) const {
    if (!updated_) return std::nullopt;
    Frame frame{smoothedPoints_, smoothedScale_, visibilityAt(time)};
    if (!tracked()) {
        // A lost face is held where it was last seen until it has faded out.
        if (!(frame.visibility > 0.0f)) return std::nullopt;
        return frame;
    }

    // Detections arrive late; fast motion is carried forward, but never far enough to
    // overshoot badly when the face stops.
    const float ahead = static_cast<float>(std::clamp(time - lastUpdateTime_, 0.0, kMaxExtrapolationSeconds));
    for (std::size_t g = 0; g < kLandmarkGroupCount; ++g) {
        std::vector<plsh::float2>& points = frame.groups[g];
        const std::vector<plsh::float2>& velocities = velocities_[g];
        for (std::size_t k = 0; k < points.size(); ++k) {
            const plsh::float2 v = velocities[k];
            const float speed = length(v) / smoothedScale_;
            const float ramp = std::clamp((speed - kExtrapolationSpeed) / kExtrapolationSpeed, 0.0f, 1.0f);
            const float w = smoothStep(ramp) * ahead;
            points[k].x += v.x * w;
            points[k].y += v.y * w;
        }
    }
    return frame;
}

}  // namespace plab::face
