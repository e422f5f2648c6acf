/*
 * Colours a window's caption through the desktop window manager, using the palette's panel and
 * text colours.
 */
#include "app/win32/title_bar.h"

#include <dwmapi.h>

#include "app/ui/palette.h"

namespace lumetra::win32shell {

namespace {

// Attributes of Windows 10 20H1 and Windows 11 that mingw-w64's dwmapi.h does not name.
constexpr DWORD kUseImmersiveDarkMode = 20;
constexpr DWORD kCaptionColor = 35;
constexpr DWORD kTextColor = 36;

// COLORREF holds red in the lowest byte: {1, 2, 3} becomes 0x00030201.
COLORREF colorref(ui::Rgb c) { return RGB(c.r, c.g, c.b); }

}  // namespace

void flatTitleBar(HWND window) {
    if (window == nullptr) return;
    // Each attribute is read through a pointer and a size, so the values need variables.
    const BOOL dark = TRUE;
    const COLORREF caption = colorref(ui::kPanel);
    const COLORREF text = colorref(ui::kText);
    DwmSetWindowAttribute(window, kUseImmersiveDarkMode, &dark, sizeof dark);
    DwmSetWindowAttribute(window, kCaptionColor, &caption, sizeof caption);
    DwmSetWindowAttribute(window, kTextColor, &text, sizeof text);
}

}  // namespace lumetra::win32shell
