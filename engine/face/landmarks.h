#pragma once
// One face's landmarks in frame pixel coordinates, grouped by role. "Left" and "right"
// are the image sides (smaller x is left), not the person's.

#include <array>
#include <cstddef>
#include <vector>

#include "engine/core/shading_types.h"

namespace plab::face {

enum class LandmarkGroup : int {
    FaceOval = 0,
    LeftEye = 1,
    RightEye = 2,
    // 3 and 4 are always empty.
    Nose = 5,
    OuterLips = 6,
    InnerLips = 7,
    LeftIrisCentre = 8,
    RightIrisCentre = 9,
    LeftUpperLid = 10,
    RightUpperLid = 11,
    LeftLowerLid = 12,
    RightLowerLid = 13,
    LeftBrowUpper = 14,
    RightBrowUpper = 15,
    LeftBrowLower = 16,
    RightBrowLower = 17,
    LeftIris = 18,
    RightIris = 19,
};
inline constexpr std::size_t kLandmarkGroupCount = 20;

using LandmarkGroups = std::array<std::vector<plsh::float2>, kLandmarkGroupCount>;

inline std::vector<plsh::float2>& group(LandmarkGroups& groups, LandmarkGroup g) {
    return groups[static_cast<std::size_t>(g)];
}
inline const std::vector<plsh::float2>& group(const LandmarkGroups& groups, LandmarkGroup g) {
    return groups[static_cast<std::size_t>(g)];
}

struct Landmarks {
    LandmarkGroups groups;
    float scale = 0;  // face size in pixels; 0 means there is no face
};

// What the face tracker hands out for a moment (FaceTracker::Frame).
struct LandmarkFrame {
    LandmarkGroups groups;
    float scale = 1;       // smoothed face size, never below 1
    float visibility = 0;  // 0..1 fade factor for everything drawn on the face
};

}  // namespace plab::face
