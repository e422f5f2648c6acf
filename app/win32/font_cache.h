#pragma once
// The interface's four fonts, made once per dpi and kept for the program's life: every
// window and control of a dpi uses the same font handles, and a window moving to another
// dpi only switches to that dpi's set.

#include "app/win32/fonts.h"

namespace lumetra::win32shell {

// Interface thread only.
const Fonts& fontsAt(unsigned dpi);

}  // namespace lumetra::win32shell
