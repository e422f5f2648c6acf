/*
 * Chooses the camera to open after a rescan, and builds, compares and orders camera modes.
 * makeCameraMode reduces rates first, so equal rates get equal fields, which the duplicate removal
 * relies on.
 */
#include "app/capture_api/camera_types.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace lumetra {

std::string rescanChoice(const std::vector<CameraDevice>& devices, const std::string& current, bool replaceStandIn) {
    const auto real = std::find_if(devices.begin(), devices.end(), [](const CameraDevice& d) { return !d.standIn; });
    for (const CameraDevice& device : devices) {
        if (device.id == current && !(device.standIn && replaceStandIn && real != devices.end())) return device.id;
    }
    if (real != devices.end()) return real->id;
    return devices.empty() ? std::string() : devices.front().id;
}

CameraMode makeCameraMode(std::int32_t width, std::int32_t height, std::int64_t numerator, std::int64_t denominator) {
    CameraMode mode{width, height, 0, 0};
    if (numerator > 0 && denominator > 0) {
        // The range test follows the reduction, so 30000000000 / 1000000000 passes as 30/1.
        const std::int64_t divisor = std::gcd(numerator, denominator);
        const std::int64_t n = numerator / divisor;
        const std::int64_t d = denominator / divisor;
        // A reduced rate that still does not fit counts as unusable, like a missing one.
        if (n <= INT32_MAX && d <= INT32_MAX) {
            mode.fpsNumerator = static_cast<std::int32_t>(n);
            mode.fpsDenominator = static_cast<std::int32_t>(d);
        }
    }
    return mode;
}

double frameRate(const CameraMode& mode) {
    return mode.fpsDenominator == 0 ? 0.0 : static_cast<double>(mode.fpsNumerator) / mode.fpsDenominator;
}

bool frameRatesAgree(const CameraMode& a, const CameraMode& b) {
    if (a.fpsNumerator == 0 || b.fpsNumerator == 0) return true;
    // 30 and 30000/1001 differ by about 0.03 and agree; 30 and 25 do not.
    return std::abs(frameRate(a) - frameRate(b)) <= 0.05;
}

namespace {

bool precedes(const CameraMode& a, const CameraMode& b) {
    const std::int64_t pixelsA = std::int64_t{a.width} * a.height;
    const std::int64_t pixelsB = std::int64_t{b.width} * b.height;
    if (pixelsA != pixelsB) return pixelsA > pixelsB;
    if (a.width != b.width) return a.width > b.width;
    // Going through unsigned 32 bits keeps each product below 2^64, so the comparison cannot
    // overflow; a negative part would count as a very large one.
    const auto part = [](std::int32_t v) { return static_cast<std::uint64_t>(static_cast<std::uint32_t>(v)); };
    const auto atLeastOne = [&](std::int32_t v) { return std::max<std::uint64_t>(part(v), 1); };
    // 30/1 against 30000/1001 compares 30 * 1001 = 30030 with 30000 * 1, so 30/1 comes first.
    return part(a.fpsNumerator) * atLeastOne(b.fpsDenominator) > part(b.fpsNumerator) * atLeastOne(a.fpsDenominator);
}

}  // namespace

void sortCameraModes(std::vector<CameraMode>& modes) { std::sort(modes.begin(), modes.end(), precedes); }

void sortAndDeduplicate(std::vector<CameraMode>& modes) {
    sortCameraModes(modes);
    // unique drops only neighbours, so the sort has to come first.
    modes.erase(std::unique(modes.begin(), modes.end()), modes.end());
}

}  // namespace lumetra
