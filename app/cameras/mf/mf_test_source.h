#pragma once
// The program's own Media Foundation camera: a live media source that draws the demo scene
// in YUY2, NV12 or MJPG at the rate of its type. It is read through the same source reader
// as a real camera, so the Media Foundation path can be run and tested where no camera is
// present (Wine lists none), and it can misbehave on request the way cameras do.

#include <mfidl.h>

#include <cstdint>
#include <vector>

#include "app/cameras/mf/com_ptr.h"
#include "app/capture/video_device.h"

namespace lumetra {

struct TestPatternOptions {
    // The media types it offers, the first one current; at least one.
    std::vector<NativeType> types;
    // After this many frames no more come (a camera that stalls); negative: never.
    std::int64_t stallAfterFrames = -1;
    // After this many frames it switches to types[1] and says so (a camera that changes its
    // size mid-stream); negative: never.
    std::int64_t changeTypeAfterFrames = -1;
    // Start fails with this code (0: it starts).
    HRESULT startFailure = S_OK;
};

// 640x480 at 30 frames/s in YUY2, NV12 and MJPG, and 1280x720 at 30 in YUY2 and MJPG.
std::vector<NativeType> testPatternTypes();

// A new source; raises CameraFailure when Media Foundation cannot make its parts.
ComPtr<IMFMediaSource> createTestPatternSource(TestPatternOptions options);

}  // namespace lumetra
