/*
 * Keeps a top-level window whose client area follows the size of the frame it shows. Opening
 * stores the frame first, derives the outer size from it and creates the window, whose procedure
 * stores the handle in window_ before CreateWindowExW returns. From then on window_ tells whether
 * the window is open, and shown_ supplies both the size and the picture. Publishing replaces the
 * frame and invalidates; the drawing itself waits for WM_PAINT. WM_NCDESTROY resets this state,
 * whichever way the window was closed.
 */
#include "app/win32/obs_output_window.h"

#include "app/ui/video_frame.h"
#include "app/win32/custom_controls.h"
#include "app/win32/font_cache.h"
#include "app/win32/gdi_canvas.h"
#include "app/win32/title_bar.h"
#include "app/win32/wide_text.h"
#include "app/win32/window_class.h"

namespace lumetra::win32shell {

namespace {

constexpr wchar_t kOutputClass[] = L"Lumetra.ObsOutput";
// Creation and outerSize must use the same two styles, or the computed border would not match the
// real one. Without WS_THICKFRAME the user cannot drag the size.
constexpr DWORD kStyle = WS_CAPTION | WS_SYSMENU;
constexpr DWORD kExtendedStyle = WS_EX_APPWINDOW;

}  // namespace

ObsOutputWindow::~ObsOutputWindow() { close(); }

SIZE ObsOutputWindow::outerSize(int width, int height, unsigned dpi) const {
    RECT r{0, 0, width, height};
    AdjustWindowRectExForDpi(&r, kStyle, FALSE, kExtendedStyle, dpi);
    // AdjustWindowRectExForDpi moves left and top below zero, so the size is a difference: a 640 x
    // 480 client with, say, borders of 8 and a caption of 31 gives {-8, -31, 648, 488}, hence 656
    // x 519.
    return {r.right - r.left, r.bottom - r.top};
}

bool ObsOutputWindow::open(HINSTANCE instance, HWND owner, SharedFrame frame) {
    if (window_ != nullptr) return true;
    if (!registerWindowClass(instance, kOutputClass, &ObsOutputWindow::windowProc)) return false;
    owner_ = owner;
    shown_ = ui::ObsOutputFrame(std::move(frame));
    const SIZE outer = outerSize(shown_.width(), shown_.height(), windowDpi(owner));
    RECT ownerRect{-24, -48, 0, 0};
    if (owner != nullptr) GetWindowRect(owner, &ownerRect);
    ui::Rect work{0, 0, 1 << 20, 1 << 20};
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (GetMonitorInfoW(MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &monitor)) {
        const RECT& w = monitor.rcWork;
        work = {w.left, w.top, w.right - w.left, w.bottom - w.top};
    }
    const ui::Rect placed = ui::obsOutputPlacement(ownerRect.left, ownerRect.top, outer.cx, outer.cy, work);
    const HWND created = CreateWindowExW(kExtendedStyle, kOutputClass, widen(ui::kObsOutputTitle).c_str(), kStyle,
                                         placed.x, placed.y, outer.cx, outer.cy, nullptr, nullptr, instance, this);
    if (created == nullptr) {
        window_ = nullptr;
        shown_ = ui::ObsOutputFrame(nullptr);
        return false;
    }
    flatTitleBar(window_);
    // The first size used the owner's dpi; the new window may have another one, so it is sized
    // again with its own.
    resizeClient();
    ShowWindow(window_, SW_SHOWNOACTIVATE);
    UpdateWindow(window_);
    return true;
}

void ObsOutputWindow::resizeClient() {
    const SIZE outer = outerSize(shown_.width(), shown_.height(), windowDpi(window_));
    SetWindowPos(window_, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void ObsOutputWindow::publish(const SharedFrame& frame) {
    if (window_ == nullptr) return;
    const ui::ObsOutputFrame::Change change = shown_.publish(frame);
    if (!change.repaint) return;
    // The size is asserted with every new frame, also after something else changed it.
    RECT client{};
    GetClientRect(window_, &client);
    if (change.resize || client.right != shown_.width() || client.bottom != shown_.height()) resizeClient();
    InvalidateRect(window_, nullptr, FALSE);
}

void ObsOutputWindow::close() {
    // DestroyWindow delivers WM_NCDESTROY before it returns, so window_ is null afterwards and a
    // second close does nothing.
    if (window_ != nullptr) DestroyWindow(window_);
}

void ObsOutputWindow::draw(HDC dc) const {
    RECT client{};
    GetClientRect(window_, &client);
    // Device pixels one to one: the frame is copied, never scaled, when the sizes agree.
    GdiCanvas canvas(dc, 96, fontsAt(96));
    ui::drawVideoFrame(canvas, {0, 0, client.right, client.bottom}, shown_.frame().get());
}

LRESULT CALLBACK ObsOutputWindow::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    ObsOutputWindow* self = windowOwner<ObsOutputWindow>(window, message, lParam);
    if (self == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    // handle works on window_, and messages arrive while CreateWindowExW is still running, so the
    // handle is stored here.
    if (message == WM_NCCREATE) self->window_ = window;
    return self->handle(message, wParam, lParam);
}

LRESULT ObsOutputWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    const HWND window = window_;
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window, &paint);
            draw(dc);
            EndPaint(window, &paint);
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;
        case WM_PRINTCLIENT:
            draw(reinterpret_cast<HDC>(wParam));
            return 0;
        case WM_GETMINMAXINFO: {
            const SIZE smallest = outerSize(1, 1, windowDpi(window));
            reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = {smallest.cx, smallest.cy};
            return 0;
        }
        case WM_DPICHANGED: {
            // Only the suggested position is used. The suggested size grows with the dpi, about
            // 1.5 times from 96 to 144, while the client has to keep the frame's pixels.
            const SIZE outer = outerSize(shown_.width(), shown_.height(), HIWORD(wParam));
            const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
            SetWindowPos(window, nullptr, suggested->left, suggested->top, outer.cx, outer.cy,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_NCDESTROY: {
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            window_ = nullptr;
            shown_ = ui::ObsOutputFrame(nullptr);
            // Posted, not sent, so the owner acts on it after the destruction is done.
            if (owner_ != nullptr) PostMessageW(owner_, kObsOutputClosed, 0, 0);
            return DefWindowProcW(window, message, wParam, lParam);
        }
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace lumetra::win32shell
