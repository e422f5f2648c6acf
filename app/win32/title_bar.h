#pragma once
// The dark title bar: the caption in the panel colour with the normal text colour, so a
// window's frame matches its flat dark client area.

#include <windows.h>

namespace lumetra::win32shell {

// Windows versions without these attributes keep their own title bar: the results are
// ignored on purpose.
void flatTitleBar(HWND window);

}  // namespace lumetra::win32shell
