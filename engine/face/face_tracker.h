#pragma once
// Turns the irregular, late and noisy stream of face-mesh detections into a steady landmark
// frame for any moment: every point is smoothed by a 1-euro filter whose speed is measured
// in face sizes, fast motion is extrapolated a little, and the face fades in and out so
// makeup does not pop when the face appears, is lost or jumps.

#include <array>
#include <optional>
#include <vector>

#include "engine/core/shading_types.h"
#include "engine/face/landmarks.h"
#include "engine/face/one_euro_filter.h"

namespace plab::face {

class FaceTracker {
public:
    using Frame = LandmarkFrame;

    struct PointFilter {
        OneEuroFilter x;
        OneEuroFilter y;
    };

    // Feeds one detection. time (seconds, monotonic) is when the analysed frame was handed
    // to the detector, not when the result arrived. An empty optional, or a scale <= 0,
    // means the detector saw no face.
    void update(const std::optional<Landmarks>& landmarks, double time);

    // The face for a moment, usually "now"; nothing before the first detection and once a
    // lost face has faded out.
    std::optional<Frame> at(double time) const;

    // The fade factor 0..1 at a moment; 0 before the first detection.
    float visibilityAt(double time) const;

private:
    bool tracked() const { return updated_ && lostTime_ < 0; }
    bool returnedNearby(const Landmarks& landmarks) const;
    void reset(float visibility, double time);

    std::array<std::vector<PointFilter>, kLandmarkGroupCount> pointFilters_;
    OneEuroFilter scaleFilter_{0.5f, 0.0f, 1.0f};
    LandmarkGroups smoothedPoints_;
    float smoothedScale_ = 0;
    LandmarkGroups velocities_;  // pixels per second, parallel to smoothedPoints_
    double lastUpdateTime_ = 0;
    double appearanceTime_ = 0;
    float appearanceVisibility_ = 0;
    double lostTime_ = -1;  // -1 while the face is tracked
    float lossVisibility_ = 0;
    bool updated_ = false;
};

}  // namespace plab::face
