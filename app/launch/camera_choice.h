#pragma once
// Where the desktop program's pictures come from: the demo camera, a YUV4MPEG2 stream, or
// the machine's own cameras (V4L2 on Linux, Media Foundation on Windows) with the demo camera
// listed after them.

#include <memory>

#include "app/capture/video_device.h"
#include "app/launch/program_options.h"

namespace lumetra::launch {

// A stream input is opened at once and its header read, so that a source that is not a
// YUV4MPEG2 stream is refused before any window opens: CameraFailure, whose what() names the
// source and the reason.
std::shared_ptr<CameraBackend> camerasFor(const ProgramOptions& options);

// The machine's own cameras, and the demo camera after them. With `testPattern`, the
// platform's own test camera is listed too where the platform has one (Media Foundation on
// Windows: "test-pattern", the program's own source read like a webcam).
std::shared_ptr<CameraBackend> platformCameras(bool testPattern = false);

// What the desktop program looks at when no option names a source. Linux: the machine's
// cameras with the demo camera standing in for a missing one, so that a person without a
// webcam can try everything. Windows: the machine's cameras only, as the Windows program has
// always behaved: without a camera it says so and offers Refresh (--demo shows the demo).
std::shared_ptr<CameraBackend> desktopCameras();

}  // namespace lumetra::launch
