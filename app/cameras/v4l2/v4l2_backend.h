#pragma once
// The V4L2 cameras of this machine: the /dev/video nodes that capture video, named by their
// stable /dev/v4l/by-id links where udev made them.

#include <memory>
#include <string>
#include <vector>

#include "app/cameras/v4l2/v4l2_system.h"
#include "app/capture/video_device.h"

namespace lumetra {

class V4l2Backend final : public CameraBackend {
public:
    explicit V4l2Backend(std::shared_ptr<V4l2System> system = realV4l2System());

    // The capture nodes in numeric order (video2 before video10). A node that cannot be
    // opened or asked what it is, or that does not stream video frames (metadata, output,
    // read()-only nodes), is left out.
    std::vector<CameraDevice> enumerate() override;
    // Opens a camera by its by-id link or its node path.
    std::unique_ptr<VideoDevice> open(const std::string& id) override;

private:
    std::shared_ptr<V4l2System> system_;
};

}  // namespace lumetra
