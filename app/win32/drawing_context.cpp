/*
 * Keeps the GDI+ token only when startup succeeds, so a token of 0 means there is nothing to shut
 * down.
 */
#include "app/win32/drawing_context.h"

#include <gdiplus.h>

namespace lumetra::win32shell {

DrawingContext::DrawingContext() {
    Gdiplus::GdiplusStartupInput input;  // version 1, no debug callback
    ULONG_PTR token = 0;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok) token_ = token;
}

DrawingContext::~DrawingContext() {
    if (token_ != 0) Gdiplus::GdiplusShutdown(token_);
}

}  // namespace lumetra::win32shell
