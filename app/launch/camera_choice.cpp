#include "app/launch/camera_choice.h"

#include "app/cameras/demo/demo_camera.h"
#include "app/cameras/stream/stream_backend.h"

namespace lumetra::launch {

std::shared_ptr<CameraBackend> camerasFor(const ProgramOptions& options) {
    if (options.demo) return std::make_shared<DemoBackend>();
    if (options.input) {
        StreamOptions stream;
        stream.paced = true;  // a file plays at its own frame rate, like a camera
        return std::make_shared<StreamBackend>(*options.input, stream);
    }
    return platformCameras();
}

}  // namespace lumetra::launch
