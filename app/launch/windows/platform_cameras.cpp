/*
 * Builds the Windows camera lists from Media Foundation; platformCameras wraps its backend to add
 * the demo camera, desktopCameras returns it bare.
 */
#include "app/cameras/demo/demo_after_cameras.h"
#include "app/cameras/mf/mf_backend.h"
#include "app/launch/camera_choice.h"

namespace lumetra::launch {

std::shared_ptr<CameraBackend> platformCameras(bool testPattern) {
    return std::make_shared<DemoAfterCameras>(std::make_shared<MfBackend>(testPattern));
}

std::shared_ptr<CameraBackend> desktopCameras() { return std::make_shared<MfBackend>(); }

}  // namespace lumetra::launch
