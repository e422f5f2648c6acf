#pragma once
// What every top-level window of the program shares: its class (the application icon,
// the arrow cursor, no background brush: each window paints all of its client area), and
// the object behind a window handle, handed over through the creation parameters.

#include <windows.h>

namespace lumetra::win32shell {

// Registers the class once; true also when it is registered already.
bool registerWindowClass(HINSTANCE instance, const wchar_t* name, WNDPROC procedure);

// The object a window belongs to: taken from CreateWindowExW's last argument on WM_NCCREATE
// and kept in the window's user data; null for the few messages before that.
template <class Owner>
Owner* windowOwner(HWND window, UINT message, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* owner = static_cast<Owner*>(reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owner));
        return owner;
    }
    return reinterpret_cast<Owner*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

}  // namespace lumetra::win32shell
