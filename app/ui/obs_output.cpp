/*
 * Works out where the OBS output window opens, and turns each published frame into the repaint or
 * resize its shell must carry out.
 */
#include "app/ui/obs_output.h"

#include <algorithm>
#include <utility>

namespace lumetra::ui {

Rect obsOutputPlacement(std::int32_t ownerX, std::int32_t ownerY, std::int32_t width, std::int32_t height,
                        const Rect& workArea) {
    // The max keeps the clamp's bounds in order: an 800 wide window in a 640 wide area at 0 gets
    // 0, not -160.
    const std::int32_t x = std::clamp(ownerX + 24, workArea.x, std::max(workArea.x, workArea.right() - width));
    const std::int32_t y = std::clamp(ownerY + 48, workArea.y, std::max(workArea.y, workArea.bottom() - height));
    return {x, y, width, height};
}

ObsOutputFrame::ObsOutputFrame(SharedFrame frame)
    : frame_(std::move(frame)),
      width_(frame_ ? frame_->width : kObsDefaultWidth),
      height_(frame_ ? frame_->height : kObsDefaultHeight) {}

ObsOutputFrame::Change ObsOutputFrame::publish(const SharedFrame& frame) {
    Change change;
    if (frame == frame_) return change;
    frame_ = frame;
    change.repaint = true;
    // A null frame asks for a repaint but keeps the last size.
    if (frame_ && (frame_->width != width_ || frame_->height != height_)) {
        width_ = frame_->width;
        height_ = frame_->height;
        change.resize = true;
    }
    return change;
}

}  // namespace lumetra::ui
