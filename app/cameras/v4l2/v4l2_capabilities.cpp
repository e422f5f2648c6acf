#include "app/cameras/v4l2/v4l2_capabilities.h"

#include <cstring>

namespace lumetra {

std::optional<v4l2_capability> queryCapability(V4l2System& system, int fd) {
    v4l2_capability capability{};
    if (system.ioctl(fd, VIDIOC_QUERYCAP, &capability) == -1) return std::nullopt;
    return capability;
}

bool streamsVideoCapture(const v4l2_capability& capability) {
    // `capabilities` covers every node of the physical device (a webcam's metadata node
    // claims video capture there); `device_caps` describes this node alone.
    const std::uint32_t caps = (capability.capabilities & V4L2_CAP_DEVICE_CAPS) ? capability.device_caps
                                                                               : capability.capabilities;
    const std::uint32_t needed = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
    return (caps & needed) == needed;
}

std::string cardOf(const v4l2_capability& capability) {
    // The field is NUL-terminated unless the name fills it.
    const auto* card = reinterpret_cast<const char*>(capability.card);
    return std::string(card, ::strnlen(card, sizeof capability.card));
}

}  // namespace lumetra
