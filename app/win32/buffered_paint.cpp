/*
 * The constructor redirects drawing to a memory bitmap and the destructor copies it back, so the
 * target changes only when the object goes out of scope.
 */
#include "app/win32/buffered_paint.h"

namespace lumetra::win32shell {

BufferedPaint::BufferedPaint(HDC target, const RECT& area) : target_(target), area_(area) {
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    if (target == nullptr || width <= 0 || height <= 0) return;
    memory_ = CreateCompatibleDC(target);
    if (memory_ == nullptr) return;
    bitmap_ = CreateCompatibleBitmap(target, width, height);
    if (bitmap_ == nullptr) {
        DeleteDC(memory_);
        memory_ = nullptr;
        return;
    }
    previous_ = SelectObject(memory_, bitmap_);
    // The bitmap's top left is the area's top left: callers draw as on the target.
    SetWindowOrgEx(memory_, area.left, area.top, nullptr);
}

BufferedPaint::~BufferedPaint() {
    if (memory_ == nullptr) return;
    // The shifted origin still applies to the memory DC, so its source corner is the area's own
    // corner, not 0, 0.
    BitBlt(target_, area_.left, area_.top, area_.right - area_.left, area_.bottom - area_.top, memory_, area_.left,
           area_.top, SRCCOPY);
    // A bitmap cannot be deleted while selected into a DC, so the old one goes back first.
    SelectObject(memory_, previous_);
    DeleteObject(bitmap_);
    DeleteDC(memory_);
}

}  // namespace lumetra::win32shell
