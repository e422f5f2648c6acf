#pragma once
// Flicker-free painting: everything is drawn into an off-screen bitmap of the painted area
// and copied to the target in one piece when the painting is done, so the screen never
// shows a half-drawn control.

#include <windows.h>

namespace lumetra::win32shell {

class BufferedPaint {
public:
    // area: the part of the target to paint, in the target's coordinates.
    BufferedPaint(HDC target, const RECT& area);
    // Copies the buffer to the target.
    ~BufferedPaint();
    BufferedPaint(const BufferedPaint&) = delete;
    BufferedPaint& operator=(const BufferedPaint&) = delete;

    // Where to draw, in the target's coordinates. The target itself when no buffer could
    // be made (an empty area, or out of memory): painting then still happens, unbuffered.
    HDC dc() const { return memory_ != nullptr ? memory_ : target_; }

private:
    HDC target_;
    RECT area_;
    HDC memory_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ previous_ = nullptr;
};

}  // namespace lumetra::win32shell
