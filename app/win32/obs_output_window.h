#pragma once
// The OBS output window: a top-level window titled "Lumetra — OBS Output" whose client area
// is exactly the graded frame's size in device pixels at every dpi and shows nothing but the
// frame (ui::ObsOutputFrame decides both). OBS Studio's window capture picks it by its
// title. Closing it, by its close box or by the program, posts WM_APP + 2 to the owner.

#include <windows.h>

#include "app/ui/obs_output.h"

namespace lumetra::win32shell {

inline constexpr UINT kObsOutputClosed = WM_APP + 2;

class ObsOutputWindow {
public:
    ObsOutputWindow() = default;
    ~ObsOutputWindow();
    ObsOutputWindow(const ObsOutputWindow&) = delete;
    ObsOutputWindow& operator=(const ObsOutputWindow&) = delete;

    // Opens beside the owner (24 right of and 48 below its top left, inside the work area)
    // without taking the focus; true when already open. False when it could not be made.
    bool open(HINSTANCE instance, HWND owner, SharedFrame frame);
    // Shows a new frame; the client area follows its size. The same frame twice paints once.
    void publish(const SharedFrame& frame);
    void close();

    bool isOpen() const { return window_ != nullptr; }
    HWND window() const { return window_; }

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void draw(HDC dc) const;
    // The outer size whose client area is width x height at this dpi.
    SIZE outerSize(int width, int height, unsigned dpi) const;
    void resizeClient();

    HWND window_ = nullptr;
    HWND owner_ = nullptr;
    ui::ObsOutputFrame shown_{nullptr};
};

}  // namespace lumetra::win32shell
