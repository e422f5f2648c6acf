#include "app/capture/preview_frames.h"

#include <cstddef>
#include <utility>

namespace lumetra {

void packPreviewFrame(const plab::pipeline::Image8& image, PreviewFrame& frame) {
    frame.width = image.width();
    frame.height = image.height();
    const std::size_t count = image.pixelCount();
    frame.pixels.resize(count);
    const std::uint8_t* rgb = image.data();
    for (std::size_t i = 0; i < count; ++i, rgb += 3) {
        frame.pixels[i] = (std::uint32_t{rgb[0]} << 16) | (std::uint32_t{rgb[1]} << 8) | rgb[2];
    }
}

SharedFrame PreviewFramePool::pack(const plab::pipeline::Image8& image) {
    std::unique_ptr<PreviewFrame> frame = pool_.acquire();
    packPreviewFrame(image, *frame);
    return pool_.share(std::move(frame));
}

}  // namespace lumetra
