#include "app/cameras/demo/demo_after_cameras.h"

#include <utility>

namespace lumetra {

DemoAfterCameras::DemoAfterCameras(std::shared_ptr<CameraBackend> cameras) : cameras_(std::move(cameras)) {}

std::vector<CameraDevice> DemoAfterCameras::enumerate() {
    std::vector<CameraDevice> devices = cameras_->enumerate();
    for (CameraDevice demo : demo_.enumerate()) {
        demo.standIn = true;
        devices.push_back(std::move(demo));
    }
    return devices;
}

std::unique_ptr<VideoDevice> DemoAfterCameras::open(const std::string& id) {
    return id == kDemoCameraId ? demo_.open(id) : cameras_->open(id);
}

}  // namespace lumetra
