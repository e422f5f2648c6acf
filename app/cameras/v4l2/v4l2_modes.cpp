#include "app/cameras/v4l2/v4l2_modes.h"

#include <algorithm>
#include <numeric>
#include <optional>

#include "app/cameras/v4l2/v4l2_failure.h"
#include "app/cameras/v4l2/v4l2_formats.h"
#include "app/capture_api/camera_types.h"

namespace lumetra {
namespace {

// Sizes and rates that cameras and capture cards commonly deliver; a range of sizes or
// intervals is offered as these, not as every value it allows.
constexpr V4l2FrameSize kCommonSizes[] = {
    {160, 120},  {320, 240},  {352, 288},   {640, 360},   {640, 480},   {800, 600},   {960, 540},
    {1024, 768}, {1280, 720}, {1280, 960},  {1600, 1200}, {1920, 1080}, {2560, 1440}, {3840, 2160},
};
constexpr std::uint32_t kCommonRates[] = {60, 50, 30, 25, 24, 20, 15, 10, 5};

// A broken driver could answer every index of a list; no real list comes near these.
constexpr std::uint32_t kMaxListEntries = 1024;
constexpr std::size_t kMaxNativeTypes = 16384;

constexpr std::uint32_t kCapture = V4L2_BUF_TYPE_VIDEO_CAPTURE;

bool onGrid(std::uint32_t value, std::uint32_t min, std::uint32_t max, std::uint32_t step) {
    return value >= min && value <= max && (value - min) % std::max<std::uint32_t>(step, 1) == 0;
}

// Whether interval a is shorter than interval b; both parts of each are non-zero.
bool shorter(const v4l2_fract& a, const v4l2_fract& b) {
    return std::uint64_t{a.numerator} * b.denominator < std::uint64_t{b.numerator} * a.denominator;
}

// The current size of the capture format, for drivers that do not list their sizes.
std::optional<V4l2FrameSize> currentSize(V4l2System& system, int fd) {
    v4l2_format format{};
    format.type = kCapture;
    if (const int error = ioctlError(system, fd, VIDIOC_G_FMT, &format)) {
        raiseIfDeviceTrouble("reading the camera's format", error);
        return std::nullopt;
    }
    return V4l2FrameSize{format.fmt.pix.width, format.fmt.pix.height};
}

std::vector<V4l2FrameSize> frameSizes(V4l2System& system, int fd, std::uint32_t fourcc) {
    std::vector<V4l2FrameSize> sizes;
    for (std::uint32_t index = 0; index < kMaxListEntries; ++index) {
        v4l2_frmsizeenum entry{};
        entry.index = index;
        entry.pixel_format = fourcc;
        if (const int error = ioctlError(system, fd, VIDIOC_ENUM_FRAMESIZES, &entry)) {
            raiseIfDeviceTrouble("listing the camera's frame sizes", error);
            break;
        }
        if (entry.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
            sizes.push_back({entry.discrete.width, entry.discrete.height});
            continue;
        }
        // A range is the whole answer; it comes only at index 0.
        if (index == 0 &&
            (entry.type == V4L2_FRMSIZE_TYPE_STEPWISE || entry.type == V4L2_FRMSIZE_TYPE_CONTINUOUS)) {
            sizes = sizesInRange(entry.stepwise);
        }
        break;
    }
    if (sizes.empty()) {
        if (const auto size = currentSize(system, fd)) sizes.push_back(*size);
    }
    return sizes;
}

std::vector<V4l2Rate> frameRates(V4l2System& system, int fd, std::uint32_t fourcc, const V4l2FrameSize& size) {
    std::vector<V4l2Rate> rates;
    for (std::uint32_t index = 0; index < kMaxListEntries; ++index) {
        v4l2_frmivalenum entry{};
        entry.index = index;
        entry.pixel_format = fourcc;
        entry.width = size.width;
        entry.height = size.height;
        if (const int error = ioctlError(system, fd, VIDIOC_ENUM_FRAMEINTERVALS, &entry)) {
            raiseIfDeviceTrouble("listing the camera's frame intervals", error);
            break;
        }
        if (entry.type == V4L2_FRMIVAL_TYPE_DISCRETE) {
            rates.push_back(rateOfInterval(entry.discrete));
            continue;
        }
        if (index == 0 &&
            (entry.type == V4L2_FRMIVAL_TYPE_STEPWISE || entry.type == V4L2_FRMIVAL_TYPE_CONTINUOUS)) {
            rates = ratesInRange(entry.stepwise);
        }
        break;
    }
    // Without an answer the rate is unknown.
    if (rates.empty()) rates.push_back({});
    return rates;
}

}  // namespace

V4l2Rate rateOfInterval(const v4l2_fract& interval) {
    if (interval.numerator == 0 || interval.denominator == 0) return {};
    std::uint32_t numerator = interval.denominator;
    std::uint32_t denominator = interval.numerator;
    if (numerator > INT32_MAX || denominator > INT32_MAX) {
        const std::uint32_t divisor = std::gcd(numerator, denominator);
        numerator /= divisor;
        denominator /= divisor;
        if (numerator > INT32_MAX || denominator > INT32_MAX) return {};
    }
    return {static_cast<std::int32_t>(numerator), static_cast<std::int32_t>(denominator)};
}

std::vector<V4l2FrameSize> sizesInRange(const v4l2_frmsize_stepwise& range) {
    std::vector<V4l2FrameSize> sizes;
    if (range.min_width > range.max_width || range.min_height > range.max_height) return sizes;
    for (const V4l2FrameSize& size : kCommonSizes) {
        if (onGrid(size.width, range.min_width, range.max_width, range.step_width) &&
            onGrid(size.height, range.min_height, range.max_height, range.step_height)) {
            sizes.push_back(size);
        }
    }
    const V4l2FrameSize largest{range.max_width, range.max_height};
    if (std::find(sizes.begin(), sizes.end(), largest) == sizes.end()) sizes.push_back(largest);
    return sizes;
}

std::vector<V4l2Rate> ratesInRange(const v4l2_frmival_stepwise& range) {
    const v4l2_fract& fastest = range.min;
    const v4l2_fract& slowest = range.max;
    if (fastest.numerator == 0 || fastest.denominator == 0 || slowest.numerator == 0 ||
        slowest.denominator == 0 || shorter(slowest, fastest)) {
        return {};
    }
    std::vector<V4l2Rate> rates{rateOfInterval(fastest)};
    for (const std::uint32_t rate : kCommonRates) {
        const v4l2_fract interval{1, rate};
        if (shorter(interval, fastest) || shorter(slowest, interval)) continue;
        const bool isFastest = !shorter(fastest, interval);
        const bool isSlowest = !shorter(interval, slowest);
        if (!isFastest && !isSlowest) rates.push_back({static_cast<std::int32_t>(rate), 1});
    }
    if (shorter(fastest, slowest)) rates.push_back(rateOfInterval(slowest));
    return rates;
}

std::vector<std::uint32_t> offeredFourccs(V4l2System& system, int fd) {
    std::vector<std::uint32_t> fourccs;
    for (std::uint32_t index = 0; index < kMaxListEntries; ++index) {
        v4l2_fmtdesc description{};
        description.index = index;
        description.type = kCapture;
        if (const int error = ioctlError(system, fd, VIDIOC_ENUM_FMT, &description)) {
            raiseIfDeviceTrouble("listing the camera's formats", error);
            break;
        }
        fourccs.push_back(description.pixelformat);
    }
    return fourccs;
}

std::vector<NativeType> listNativeTypes(V4l2System& system, int fd) {
    std::vector<NativeType> types;
    for (const std::uint32_t fourcc : offeredFourccs(system, fd)) {
        const std::optional<PixelFormat> format = pixelFormatOfFourcc(fourcc);
        if (!format) continue;
        for (const V4l2FrameSize& size : frameSizes(system, fd, fourcc)) {
            if (!validFrameSize(size.width, size.height)) continue;
            for (const V4l2Rate& rate : frameRates(system, fd, fourcc, size)) {
                if (types.size() == kMaxNativeTypes) return types;
                NativeType type;
                type.format = *format;
                type.width = static_cast<std::int32_t>(size.width);
                type.height = static_cast<std::int32_t>(size.height);
                type.fpsNumerator = rate.fpsNumerator;
                type.fpsDenominator = rate.fpsDenominator;
                types.push_back(type);
            }
        }
    }
    return types;
}

}  // namespace lumetra
