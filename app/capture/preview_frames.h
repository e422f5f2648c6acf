#pragma once
// Published frames: an 8-bit RGB image packed into 0x00RRGGBB words, in buffers that return
// for reuse once the window and every other holder have let go.

#include "app/capture_api/capture_state.h"
#include "app/capture/recycling_pool.h"
#include "engine/image/image8.h"

namespace lumetra {

// Packs r, g, b into (r << 16) | (g << 8) | b for every pixel.
void packPreviewFrame(const plab::pipeline::Image8& image, PreviewFrame& frame);

class PreviewFramePool {
public:
    SharedFrame pack(const plab::pipeline::Image8& image);

private:
    RecyclingPool<PreviewFrame> pool_;
};

}  // namespace lumetra
