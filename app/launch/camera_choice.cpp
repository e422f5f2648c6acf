/*
 * Picks a single picture source for the run: the demo flag comes first, then a named input, and
 * with neither of them the platform's own choice.
 */
#include "app/launch/camera_choice.h"

#include "app/cameras/demo/demo_camera.h"
#include "app/cameras/stream/stream_backend.h"
#include "app/capture_api/capture_codes.h"

namespace lumetra::launch {

std::shared_ptr<CameraBackend> camerasFor(const ProgramOptions& options) {
    if (options.demo) return std::make_shared<DemoBackend>();
    if (options.input) {
        StreamOptions stream;
        stream.paced = true;  // a file plays at its own frame rate, like a camera
        stream.loop = !options.once;
        auto backend = std::make_shared<StreamBackend>(*options.input, stream);
        try {
            backend->openNow();
        } catch (const CameraFailure& failure) {
            // The failure is thrown again with its code unchanged, and with a readable name in
            // front when the input is standard input's id.
            const std::string name = *options.input == kStandardInputId ? "standard input" : *options.input;
            throw CameraFailure(failure.code(), name + ": " + failure.what());
        }
        return backend;
    }
    return desktopCameras();
}

}  // namespace lumetra::launch
