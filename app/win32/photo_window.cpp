/*
 * Runs a window around a photo session and lets the window own the object: open allocates it, the
 * window's user data carries it into windowProc, and WM_NCDESTROY deletes it. The session works in
 * the background, so a timer polls it, showState turns a change into a button state and a repaint,
 * and the timer stops once the session is idle; an export starts it again. The session lays out in
 * units of 1/96 inch, so client sizes are converted to units and the button's rectangle back to
 * pixels.
 */
#include "app/win32/photo_window.h"

#include "app/ui/dropped_files.h"
#include "app/win32/buffered_paint.h"
#include "app/win32/custom_controls.h"
#include "app/win32/font_cache.h"
#include "app/win32/gdi_canvas.h"
#include "app/win32/title_bar.h"
#include "app/win32/owner_drawn.h"
#include "app/win32/wide_text.h"
#include "app/win32/window_class.h"

namespace lumetra::win32shell {

namespace {

constexpr wchar_t kPhotoClass[] = L"Lumetra.PhotoEditor";
// WS_CLIPCHILDREN keeps the parent's painting off the Export button, which is drawn separately.
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr int kExportId = 1;
constexpr UINT_PTR kPollTimer = 1;

}  // namespace

PhotoWindow::PhotoWindow(HINSTANCE instance, PreviewGrade grade, Language language, std::filesystem::path photo)
    : instance_(instance), session_(std::move(grade), language, std::move(photo)) {}

bool PhotoWindow::open(HINSTANCE instance, HWND owner, const PreviewGrade& grade, Language language,
                       const std::filesystem::path& photo) {
    if (!registerWindowClass(instance, kPhotoClass, &PhotoWindow::windowProc)) return false;

    // Placed in device-independent pixels on the owner's monitor, then scaled to its dpi.
    const unsigned dpi = windowDpi(owner);
    // MulDiv rounds to the nearest integer. At 144 dpi a work area 2880 pixels wide becomes 1920
    // units, and a placed width of 1200 units becomes 1800 pixels.
    const auto dips = [dpi](LONG pixels) { return MulDiv(pixels, 96, static_cast<int>(dpi)); };
    const auto pixels = [dpi](int value) { return MulDiv(value, static_cast<int>(dpi), 96); };
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    RECT work{0, 0, 1024, 768};
    if (GetMonitorInfoW(MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &monitor)) work = monitor.rcWork;
    const ui::Rect placed = ui::photoWindowPlacement(
        {dips(work.left), dips(work.top), dips(work.right - work.left), dips(work.bottom - work.top)});

    // The window owns itself from here: it is deleted when its window is gone.
    auto* self = new PhotoWindow(instance, grade, language, photo);
    const HWND made = CreateWindowExW(WS_EX_CONTROLPARENT | WS_EX_ACCEPTFILES, kPhotoClass,
                                      widen(self->session_.title()).c_str(), kStyle, pixels(placed.x), pixels(placed.y),
                                      pixels(placed.width), pixels(placed.height), owner, nullptr, instance, self);
    if (made == nullptr) {
        delete self;
        return false;
    }
    flatTitleBar(made);
    ShowWindow(made, SW_SHOW);
    UpdateWindow(made);
    return true;
}

LRESULT CALLBACK PhotoWindow::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    PhotoWindow* self = windowOwner<PhotoWindow>(window, message, lParam);
    if (self == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_NCCREATE) self->window_ = window;
    if (message == WM_NCDESTROY) {
        // Cleared before the delete, so that a later message finds no object and takes the default
        // path. After the delete only the parameters may be used, not members.
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        delete self;
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return self->handle(message, wParam, lParam);
}

unsigned PhotoWindow::dpi() const { return windowDpi(window_); }

void PhotoWindow::created() {
    // The window handle exists only now, not in the constructor, so the dialogs get their owner
    // here.
    dialogs_.setOwner(window_);
    // Made with no size; layout, called next, places it. The id travels in the menu argument, as
    // for any child window, and comes back in WM_COMMAND.
    export_ = CreateWindowExW(0, L"BUTTON", widen(session_.exportButtonText()).c_str(),
                              WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, 0, 0, 0, 0, window_,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(kExportId)), instance_, nullptr);
    layout();
    showState();
    polling_ = SetTimer(window_, kPollTimer, ui::kPhotoPollMilliseconds, nullptr) != 0;
}

void PhotoWindow::layout() {
    RECT client{};
    GetClientRect(window_, &client);
    const int d = static_cast<int>(dpi());
    // The client size goes to units and the rectangle back to pixels: at 144 dpi a client 1500
    // pixels wide counts as 1000, and a button at x 800 lands at pixel 1200.
    const ui::Rect r = ui::photoExportButtonRect(MulDiv(client.right, 96, d), MulDiv(client.bottom, 96, d));
    if (export_ != nullptr) {
        MoveWindow(export_, MulDiv(r.x, d, 96), MulDiv(r.y, d, 96), MulDiv(r.width, d, 96), MulDiv(r.height, d, 96), TRUE);
    }
    InvalidateRect(window_, nullptr, FALSE);
}

void PhotoWindow::showState() {
    if (export_ != nullptr) {
        EnableWindow(export_, session_.exportEnabled() ? TRUE : FALSE);
        // The button needs its own call, because invalidating a parent with WS_CLIPCHILDREN leaves
        // its children alone.
        InvalidateRect(export_, nullptr, FALSE);
    }
    InvalidateRect(window_, nullptr, FALSE);
}

void PhotoWindow::poll() {
    const ui::PhotoSession::Progress progress = session_.poll();
    if (progress.changed) showState();
    // Done after showState, since a disabled button cannot take the focus. Only the active window
    // does this, so a photo that finishes loading in the background does not pull the user away
    // from another window.
    if (progress.loaded && GetActiveWindow() == window_) SetFocus(export_);
    if (!session_.busy() && polling_) {
        KillTimer(window_, kPollTimer);
        polling_ = false;
    }
}

void PhotoWindow::exportPhoto() {
    session_.exportPhoto(dialogs_);
    showState();
    // No timer starts when the call leaves the session idle, and one that still runs is kept.
    // polling_ records whether SetTimer succeeded.
    if (session_.busy() && !polling_) polling_ = SetTimer(window_, kPollTimer, ui::kPhotoPollMilliseconds, nullptr) != 0;
}

void PhotoWindow::paint(HDC dc) {
    RECT client{};
    GetClientRect(window_, &client);
    const unsigned d = dpi();
    BufferedPaint buffer(dc, client);
    GdiCanvas canvas(buffer.dc(), d, fontsAt(d));
    session_.paint(canvas, MulDiv(client.right, 96, static_cast<int>(d)), MulDiv(client.bottom, 96, static_cast<int>(d)));
}

void PhotoWindow::dropFiles(HDROP drop) {
    // Each photo dropped here opens in a window of its own, with this window's grade.
    for (const std::filesystem::path& photo : ui::photosAmong(droppedFiles(drop))) {
        // The new window gets the owner of this window, not this window itself, so closing this
        // one leaves it open.
        open(instance_, GetWindow(window_, GW_OWNER), session_.grade(), session_.language(), photo);
    }
}

LRESULT PhotoWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    const HWND window = window_;
    switch (message) {
        case WM_CREATE:
            created();
            return 0;
        case WM_SIZE:
            layout();
            return 0;
        case WM_GETMINMAXINFO: {
            RECT r{0, 0, MulDiv(ui::kPhotoMinimumWidth, static_cast<int>(dpi()), 96),
                   MulDiv(ui::kPhotoMinimumHeight, static_cast<int>(dpi()), 96)};
            // Turns the smallest client area into an outer size; the styles have to match those
            // given to CreateWindowExW.
            AdjustWindowRectExForDpi(&r, kStyle, FALSE, WS_EX_CONTROLPARENT | WS_EX_ACCEPTFILES, dpi());
            reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = {r.right - r.left, r.bottom - r.top};
            return 0;
        }
        case WM_PAINT: {
            PAINTSTRUCT p;
            HDC dc = BeginPaint(window, &p);
            paint(dc);
            EndPaint(window, &p);
            return 0;
        }
        case WM_PRINTCLIENT:
            paint(reinterpret_cast<HDC>(wParam));
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_DRAWITEM: {
            const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            if (item.hwndItem != export_) break;
            const unsigned d = dpi();
            BufferedPaint buffer(item.hDC, item.rcItem);
            GdiCanvas canvas(buffer.dc(), d, fontsAt(d));
            session_.paintExportButton(canvas, buttonState(item, d, session_.exportButtonText()));
            return TRUE;
        }
        case WM_COMMAND:
            if (LOWORD(wParam) == kExportId && HIWORD(wParam) == BN_CLICKED) exportPhoto();
            return 0;
        case WM_TIMER:
            if (wParam == kPollTimer) poll();
            return 0;
        case WM_DROPFILES:
            dropFiles(reinterpret_cast<HDROP>(wParam));
            return 0;
        case WM_CLOSE:
            // Refused while exporting: the status says why.
            if (session_.requestClose()) {
                // windowProc deletes this object during the call, so nothing after it may touch a
                // member; window is a local copy.
                DestroyWindow(window);
            } else {
                InvalidateRect(window, nullptr, FALSE);
            }
            return 0;
        case WM_DPICHANGED: {
            const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
            // A changed size brings WM_SIZE, where layout places the button at the new dpi.
            SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                         suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_DESTROY:
            if (polling_) KillTimer(window, kPollTimer);
            polling_ = false;
            return 0;
        default:
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace lumetra::win32shell
