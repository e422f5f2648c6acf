#pragma once
// The machine's cameras followed by the demo camera, so that a person without a webcam can
// try everything. The demo camera stands in: it is listed last and opened on its own only
// while no real camera is there.

#include <memory>

#include "app/cameras/demo/demo_camera.h"

namespace lumetra {

class DemoAfterCameras : public CameraBackend {
public:
    explicit DemoAfterCameras(std::shared_ptr<CameraBackend> cameras);

    std::vector<CameraDevice> enumerate() override;
    std::unique_ptr<VideoDevice> open(const std::string& id) override;

private:
    std::shared_ptr<CameraBackend> cameras_;
    DemoBackend demo_;
};

}  // namespace lumetra
