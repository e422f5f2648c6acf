#pragma once
// A photo window in Win32 around a ui::PhotoSession, which holds everything it decides:
// the source and graded photo side by side and the Export button. Loading and exporting run
// on the session's threads; a 50 ms timer polls them while either runs. Any number may be
// open; each deletes itself when its window is gone.

#include <windows.h>

#include <filesystem>

#include "app/ui/photo_session.h"
#include "app/win32/win32_dialogs.h"

namespace lumetra::win32shell {

class PhotoWindow {
public:
    // Opens a window for the photo, owned by `owner` (closed with it), and starts loading.
    // False when the window could not be made.
    static bool open(HINSTANCE instance, HWND owner, const PreviewGrade& grade, Language language,
                     const std::filesystem::path& photo);

private:
    PhotoWindow(HINSTANCE instance, PreviewGrade grade, Language language, std::filesystem::path photo);

    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void created();
    void poll();
    void exportPhoto();
    void showState();
    void layout();
    void paint(HDC dc);
    void dropFiles(HDROP drop);
    unsigned dpi() const;

    HINSTANCE instance_;
    HWND window_ = nullptr;
    HWND export_ = nullptr;
    ui::PhotoSession session_;
    Win32Dialogs dialogs_{nullptr};
    bool polling_ = false;
};

}  // namespace lumetra::win32shell
