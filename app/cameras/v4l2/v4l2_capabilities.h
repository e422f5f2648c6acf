#pragma once
// Asking a V4L2 node what it is.

#include <linux/videodev2.h>

#include <optional>
#include <string>

#include "app/cameras/v4l2/v4l2_system.h"

namespace lumetra {

// The node's capabilities, or nothing with errno set when it cannot say.
std::optional<v4l2_capability> queryCapability(V4l2System& system, int fd);

// Whether the node itself captures video frames through streaming I/O (single-planar).
bool streamsVideoCapture(const v4l2_capability& capability);

// The driver's name for the device, up to its terminating NUL (as stored: not yet checked
// to be UTF-8).
std::string cardOf(const v4l2_capability& capability);

}  // namespace lumetra
