/*
 * Window subclassing takes over a trackbar's painting and mouse handling, and an edit control's
 * outline and Enter key. The trackbar stays the owner of its range, page size and position: they
 * are copied into the ui::TrackInput before it is used, and a user's change goes back through
 * report. TrackData is allocated in styleTrackbar, reached by trackProc through its reference
 * value and by setTrackAppearance through a window property, and freed on WM_NCDESTROY.
 */
#include "app/win32/custom_controls.h"

#include <commctrl.h>

#include <algorithm>
#include <chrono>

#include "app/ui/track.h"
#include "app/win32/buffered_paint.h"
#include "app/win32/font_cache.h"
#include "app/win32/gdi_canvas.h"

namespace lumetra::win32shell {

namespace {

constexpr UINT_PTR kSubclassId = 1;
// The track's data, found again from outside its procedure.
constexpr wchar_t kTrackData[] = L"Lumetra.TrackData";

// A steady clock, so setting the system time cannot disturb the double-click timing.
std::int64_t nowMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct TrackData {
    ui::TrackAppearance appearance;
    ui::TrackInput input;
};

// Rounds to the nearest unit: 30 pixels at 144 dpi give 20.
int dips(int pixels, unsigned dpi) { return MulDiv(pixels, 96, static_cast<int>(dpi)); }

// The trackbar's own range and position, read into the input logic before each event.
void syncInput(HWND track, ui::TrackInput& input) {
    input.setRange(static_cast<int>(SendMessageW(track, TBM_GETRANGEMIN, 0, 0)),
                   static_cast<int>(SendMessageW(track, TBM_GETRANGEMAX, 0, 0)));
    input.setPageStep(static_cast<int>(SendMessageW(track, TBM_GETPAGESIZE, 0, 0)));
    input.setValue(static_cast<int>(SendMessageW(track, TBM_GETPOS, 0, 0)));
}

// A change the user made: the trackbar moves there and the parent hears of it.
void report(HWND track, std::optional<int> changed) {
    if (!changed) return;
    // TBM_SETPOS notifies nobody, so the parent is told separately. The position is set first, so
    // a parent that asks the trackbar while handling WM_HSCROLL reads the new value.
    SendMessageW(track, TBM_SETPOS, TRUE, *changed);
    SendMessageW(GetParent(track), WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, *changed), reinterpret_cast<LPARAM>(track));
}

void paintTrack(HWND track, HDC target, TrackData& data) {
    RECT client{};
    GetClientRect(track, &client);
    const unsigned dpi = windowDpi(track);
    // Keys, the wheel or the program may have moved the trackbar without passing through the input
    // logic.
    syncInput(track, data.input);
    // Copied to the target when this function returns, which is before trackProc calls EndPaint.
    BufferedPaint buffer(target, client);
    GdiCanvas canvas(buffer.dc(), dpi, fontsAt(dpi));
    // The track works in device-independent pixels, as the canvas does.
    ui::paintTrack(canvas, dips(client.right, dpi), dips(client.bottom, dpi), data.appearance, data.input,
                   IsWindowEnabled(track) != FALSE, GetFocus() == track);
}

// How far (device-independent pixels, either way) a second press may land from the first
// and still be a double-click.
int doubleClickReach(unsigned dpi) {
    // The system gives the full width of a rectangle centred on the first press, so half of it is
    // the reach: 4 pixels at 96 dpi give 2.
    return std::max(1, dips(GetSystemMetricsForDpi(SM_CXDOUBLECLK, dpi) / 2, dpi));
}

LRESULT CALLBACK trackProc(HWND track, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR reference) {
    auto* data = reinterpret_cast<TrackData*>(reference);
    const unsigned dpi = windowDpi(track);
    RECT client{};
    GetClientRect(track, &client);
    const int width = dips(client.right, dpi);
    // Read as signed, because a captured mouse reports negative positions left of or above the
    // track: a low word of 65526 means -10. Only the mouse cases use x and y; elsewhere lParam
    // means something else.
    const int x = dips(static_cast<short>(LOWORD(lParam)), dpi);
    const int y = dips(static_cast<short>(HIWORD(lParam)), dpi);
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(track, &paint);
            paintTrack(track, dc, *data);
            EndPaint(track, &paint);
            return 0;
        }
        case WM_PRINTCLIENT:
            paintTrack(track, reinterpret_cast<HDC>(wParam), *data);
            return 0;
        case WM_ERASEBKGND:
            // Claims the background as erased, since erasing it before the buffered copy would
            // flicker.
            return 1;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
        case WM_ENABLE: {
            // The trackbar updates its own state first; the repaint then shows the new focus or
            // enabled look.
            const LRESULT result = DefSubclassProc(track, message, wParam, lParam);
            InvalidateRect(track, nullptr, FALSE);
            return result;
        }
        case WM_LBUTTONDOWN:
            SetFocus(track);
            syncInput(track, data->input);
            // Capture keeps the moves coming when the pointer leaves the track, and marks the drag
            // that the move and release cases check for.
            SetCapture(track);
            // DefSubclassProc is skipped for a press, or the trackbar's own handling would move
            // the thumb as well.
            report(track, data->input.press(x, y, width, nowMilliseconds(), GetDoubleClickTime(), doubleClickReach(dpi)));
            return 0;
        case WM_MOUSEMOVE:
            if (GetCapture() != track || (wParam & MK_LBUTTON) == 0) break;
            syncInput(track, data->input);
            report(track, data->input.drag(x, y, width, doubleClickReach(dpi)));
            return 0;
        case WM_LBUTTONUP:
            if (GetCapture() != track) break;
            data->input.release();
            ReleaseCapture();
            return 0;
        // Sent only to window classes with CS_DBLCLKS; otherwise the second click is another
        // WM_LBUTTONDOWN, which press can judge by time and reach.
        case WM_LBUTTONDBLCLK:
            syncInput(track, data->input);
            report(track, data->input.doubleClick());
            return 0;
        case WM_NCDESTROY:
            RemoveWindowSubclass(track, trackProc, kSubclassId);
            RemovePropW(track, kTrackData);
            // This is the window's last message, and the DefSubclassProc call below does not need
            // data.
            delete data;
            break;
        default:
            break;
    }
    return DefSubclassProc(track, message, wParam, lParam);
}

LRESULT CALLBACK fieldProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    switch (message) {
        case WM_SIZE: {
            const unsigned dpi = windowDpi(edit);
            const int corner = MulDiv(7, static_cast<int>(dpi), 96);
            // The region leaves out its right and bottom edges, hence the + 1. Once SetWindowRgn
            // succeeds the system owns the region, so it is deleted here only on failure.
            HRGN region = CreateRoundRectRgn(0, 0, LOWORD(lParam) + 1, HIWORD(lParam) + 1, corner, corner);
            if (region != nullptr && SetWindowRgn(edit, region, TRUE) == 0) DeleteObject(region);
            break;
        }
        case WM_GETDLGCODE:
            // The dialog manager of the main loop would take Enter for itself.
            if (lParam != 0 && reinterpret_cast<const MSG*>(lParam)->message == WM_KEYDOWN &&
                reinterpret_cast<const MSG*>(lParam)->wParam == VK_RETURN) {
                // Only an Enter key press is claimed; Tab and Escape keep the edit control's own
                // answer.
                return DefSubclassProc(edit, message, wParam, lParam) | DLGC_WANTALLKEYS;
            }
            break;
        case WM_CHAR:
            if (wParam == VK_RETURN) {
                SendMessageW(GetParent(edit), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(edit), EN_KILLFOCUS),
                             reinterpret_cast<LPARAM>(edit));
                SendMessageW(edit, EM_SETSEL, 0, -1);
                // Not passed on, because a single-line edit control beeps at Enter.
                return 0;
            }
            break;
        case WM_NCDESTROY:
            RemoveWindowSubclass(edit, fieldProc, kSubclassId);
            break;
        default:
            break;
    }
    return DefSubclassProc(edit, message, wParam, lParam);
}

}  // namespace

unsigned windowDpi(HWND window) {
    const UINT dpi = GetDpiForWindow(window);
    // With a dpi of 0, MulDiv in dips would return -1 for every coordinate.
    return dpi != 0 ? dpi : 96;
}

bool styleTrackbar(HWND trackbar, const ui::TrackAppearance& appearance) {
    auto* data = new TrackData{appearance, {}};
    data->input.setResetValue(appearance.resetValue);
    if (!SetWindowSubclass(trackbar, trackProc, kSubclassId, reinterpret_cast<DWORD_PTR>(data))) {
        // Without the subclass no WM_NCDESTROY would reach trackProc to free this.
        delete data;
        return false;
    }
    SetPropW(trackbar, kTrackData, data);
    return true;
}

void setTrackAppearance(HWND trackbar, const ui::TrackAppearance& appearance) {
    auto* data = static_cast<TrackData*>(GetPropW(trackbar, kTrackData));
    if (data == nullptr) return;
    // An unchanged look costs no repaint, so callers may set it repeatedly.
    if (data->appearance == appearance) return;
    data->appearance = appearance;
    data->input.setResetValue(appearance.resetValue);
    InvalidateRect(trackbar, nullptr, FALSE);
}

bool styleNumberField(HWND edit) {
    // Limits typing and pasting only; text set by the program may be longer.
    SendMessageW(edit, EM_LIMITTEXT, 4, 0);
    return SetWindowSubclass(edit, fieldProc, kSubclassId, 0) != FALSE;
}

}  // namespace lumetra::win32shell
