#pragma once
// Cameras and their native modes as the rest of the program sees them: an identifier that
// stays the same across rescans, a name for people, and modes (size and frame rate) in one
// fixed order.

#include <cstdint>
#include <string>
#include <vector>

namespace lumetra {

struct CameraDevice {
    std::string id;    // stable across rescans; names the camera in every request
    std::string name;  // shown to the user
    // A camera that stands in for a real one (the demo camera), listed after the real ones:
    // the engine opens it on its own only while no real camera is there.
    bool standIn = false;

    bool operator==(const CameraDevice&) const = default;
};

// The camera a rescan opens: the current one while it is still listed, else the first real
// camera listed, else the first listed (a stand-in); empty for an empty list. A stand-in
// that was opened only because there was no real camera (replaceStandIn) gives way to a real
// camera that has come.
std::string rescanChoice(const std::vector<CameraDevice>& devices, const std::string& current, bool replaceStandIn);

// A native mode. The frame rate is fpsNumerator / fpsDenominator, reduced by their greatest
// common divisor, or 0/0 when the camera gives no usable rate.
struct CameraMode {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t fpsNumerator = 0;
    std::int32_t fpsDenominator = 0;

    bool operator==(const CameraMode&) const = default;
};

// Frame sizes outside 1..16384 on either side are never listed or accepted.
inline constexpr std::int32_t kMaxFrameSide = 16384;
constexpr bool validFrameSize(std::int64_t width, std::int64_t height) {
    return width >= 1 && width <= kMaxFrameSide && height >= 1 && height <= kMaxFrameSide;
}

// A mode of the given size whose rate is numerator / denominator reduced, or 0/0 unless
// both are positive.
CameraMode makeCameraMode(std::int32_t width, std::int32_t height, std::int64_t numerator, std::int64_t denominator);

// Frames per second (0 when the denominator is 0).
double frameRate(const CameraMode& mode);

// Whether two rates count as the same: within 0.05 frames per second, or either unknown
// (numerator 0).
bool frameRatesAgree(const CameraMode& a, const CameraMode& b);

// Larger pixel count first, then the wider, then the higher frame rate (compared without
// division, a zero denominator counting as 1). A plain unstable sort.
void sortCameraModes(std::vector<CameraMode>& modes);

// sortCameraModes, then adjacent duplicates removed: the list the window shows.
void sortAndDeduplicate(std::vector<CameraMode>& modes);

}  // namespace lumetra
