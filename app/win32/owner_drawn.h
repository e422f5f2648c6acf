#pragma once
// The parts of WM_DRAWITEM and WM_DROPFILES that every window reads the same way.

#include <windows.h>
#include <shellapi.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/ui/drawing_kit.h"

namespace lumetra::win32shell {

// An owner-drawn button as the painters see it: its size in device-independent pixels, its
// text, and whether it is enabled, pressed and showing a keyboard focus.
ui::ButtonState buttonState(const DRAWITEMSTRUCT& item, unsigned dpi, std::string text);

// The files of a drop, in order; the drop is finished (its memory freed).
std::vector<std::filesystem::path> droppedFiles(HDROP drop);

}  // namespace lumetra::win32shell
