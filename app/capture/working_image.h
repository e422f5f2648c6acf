#pragma once
// The frame loop's working image: every camera frame brought down to at most 640 x 480 by
// nearest sampling, as 8-bit RGB. Face work, analysis and rendering all run at this size.

#include <cstdint>
#include <vector>

#include "app/capture/shared_capture.h"
#include "engine/image/image8.h"
#include "engine/image/image_scale.h"

namespace lumetra {

inline constexpr std::int32_t kWorkingWidth = 640;
inline constexpr std::int32_t kWorkingHeight = 480;

// The working size of a camera frame: scaled by min(640 / width, 480 / height, 1), each
// side truncated and at least 1.
plab::pipeline::ImageSize workingSize(std::int32_t width, std::int32_t height);

// Fills `image` (reusing its memory) with the sample scaled to outWidth x outHeight: output
// pixel (x, y) is source pixel (W * x / outWidth, H * y / outHeight), R, G, B from bytes 2,
// 1, 0. A stride below 4 * W raises kInvalidMediaType; a buffer shorter than the stride and
// height need raises kBufferTooSmall. Bottom-up samples (negative stride) come out upright.
void fitSample(const CameraSample& sample, std::int32_t outWidth, std::int32_t outHeight,
               plab::pipeline::Image8& image);

}  // namespace lumetra
