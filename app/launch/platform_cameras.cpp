#include "app/cameras/demo/demo_after_cameras.h"
#include "app/cameras/v4l2/v4l2_backend.h"
#include "app/launch/camera_choice.h"

namespace lumetra::launch {

// V4L2's test camera is a kernel module (vivid), not the program's to offer.
std::shared_ptr<CameraBackend> platformCameras(bool /*testPattern*/) {
    return std::make_shared<DemoAfterCameras>(std::make_shared<V4l2Backend>());
}

std::shared_ptr<CameraBackend> desktopCameras() { return platformCameras(); }

}  // namespace lumetra::launch
