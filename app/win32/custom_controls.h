#pragma once
// The two standard controls the window turns into its own: the trackbar becomes the
// gradient slider track (ui::TrackInput decides what a press, a drag and a double-click
// do; ui::paintTrack draws it), and the edit control becomes the small rounded number
// field that commits on Enter as it does when it loses the focus.

#include <windows.h>

#include "app/ui/slider_table.h"

namespace lumetra::win32shell {

// Subclasses a trackbar (range, page size and position stay the trackbar's own). Keys and
// the wheel keep the standard behaviour; every change the user makes reaches the parent as
// WM_HSCROLL. False when the subclass could not be set.
bool styleTrackbar(HWND trackbar, const ui::TrackAppearance& appearance);
// A new look (gradient, reset value) for a styled trackbar; repaints when it changed.
void setTrackAppearance(HWND trackbar, const ui::TrackAppearance& appearance);

// Subclasses an edit control: at most four characters, a rounded outline, and Enter sends
// the parent WM_COMMAND with EN_KILLFOCUS (the commit a lost focus sends) and selects the
// text. False when the subclass could not be set.
bool styleNumberField(HWND edit);

// A window's dots per inch (96 when the system cannot say).
unsigned windowDpi(HWND window);

}  // namespace lumetra::win32shell
