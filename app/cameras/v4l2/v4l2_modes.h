#pragma once
// The native types of a V4L2 camera: every (format, size, frame interval) its driver lists,
// with ranges of sizes and intervals turned into the common values inside them.

#include <linux/videodev2.h>

#include <cstdint>
#include <vector>

#include "app/cameras/v4l2/v4l2_system.h"
#include "app/capture/video_device.h"

namespace lumetra {

struct V4l2FrameSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    bool operator==(const V4l2FrameSize&) const = default;
};

// A frame rate as the native types carry it (frames per fpsDenominator seconds).
struct V4l2Rate {
    std::int32_t fpsNumerator = 0;
    std::int32_t fpsDenominator = 0;

    bool operator==(const V4l2Rate&) const = default;
};

// The rate of a frame interval (the interval upside down), or 0/0 when the interval has a
// zero part or does not fit.
V4l2Rate rateOfInterval(const v4l2_fract& interval);

// The common sizes inside a range of sizes that lie on its step grid, smallest first, then
// the range's largest size. Nothing for a range whose minimum exceeds its maximum.
std::vector<V4l2FrameSize> sizesInRange(const v4l2_frmsize_stepwise& range);

// The rates of a range of frame intervals: the fastest, the common rates inside, the
// slowest. Nothing for a range with a zero part or whose minimum exceeds its maximum.
std::vector<V4l2Rate> ratesInRange(const v4l2_frmival_stepwise& range);

// The fourccs of the capture formats the driver offers, in its order.
std::vector<std::uint32_t> offeredFourccs(V4l2System& system, int fd);

// Every native type the driver lists, in its order: for each readable format, each size,
// each rate. Sizes outside 1..16384 are left out.
std::vector<NativeType> listNativeTypes(V4l2System& system, int fd);

}  // namespace lumetra
