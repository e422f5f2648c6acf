#pragma once
// GDI+ for the life of the program: started before the first window paints and shut down
// after the last one is gone. Every anti-aliased primitive of the canvas needs it.

#include <windows.h>

namespace lumetra::win32shell {

class DrawingContext {
public:
    DrawingContext();
    ~DrawingContext();
    DrawingContext(const DrawingContext&) = delete;
    DrawingContext& operator=(const DrawingContext&) = delete;

    // False when GDI+ could not start; the program cannot draw its controls then.
    bool started() const { return token_ != 0; }

private:
    ULONG_PTR token_ = 0;
};

}  // namespace lumetra::win32shell
