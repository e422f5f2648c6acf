#pragma once
// Where the desktop program's pictures come from: the demo camera, a YUV4MPEG2 stream, or
// the machine's own cameras (V4L2 on Linux).

#include <memory>

#include "app/capture/video_device.h"
#include "app/launch/program_options.h"

namespace lumetra::launch {

std::shared_ptr<CameraBackend> camerasFor(const ProgramOptions& options);

// The machine's own cameras.
std::shared_ptr<CameraBackend> platformCameras();

}  // namespace lumetra::launch
