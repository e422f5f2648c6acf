#pragma once
// How V4L2's pixel formats and colour descriptions map onto the formats the capture path
// reads.

#include <linux/videodev2.h>

#include <cstdint>
#include <optional>
#include <string>

#include "app/capture/video_device.h"

namespace lumetra {

// The format a fourcc stands for, or nothing for a format the capture path cannot read.
std::optional<PixelFormat> pixelFormatOfFourcc(std::uint32_t fourcc);

// "YUYV": a fourcc as four characters for messages (unprintable bytes as '?').
std::string fourccText(std::uint32_t fourcc);

// The YUV matrix a format description asks for: BT.709 when the driver says so, BT.601
// full range for JPEG-style full-range YUV, BT.601 limited range otherwise.
YuvMatrix yuvMatrixOf(const v4l2_pix_format& format);

}  // namespace lumetra
