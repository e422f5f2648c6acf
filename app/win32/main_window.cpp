/*
 * Runs the application's main window: it turns window messages into calls on a presenter and
 * carries out the presenter's calls back as changes to native child controls. create registers the
 * class and makes the window; the children, brushes and fonts are made inside that call, while
 * WM_CREATE is handled, and the presenter starts last. From then on input goes from handle to the
 * presenter, and text, values and positions come back through the view methods, which skip child
 * updates that would change nothing. Sizes cross that border in device-independent units and are
 * converted with dpi_, so dpi_ must be current before any layout or drawing. Shutdown stops the
 * presenter before the window's handle is forgotten.
 */
#include "app/win32/main_window.h"

#include <commctrl.h>

#include <stdexcept>

#include "app/texts/fixed_texts.h"
#include "app/ui/control_traits.h"
#include "app/ui/layout.h"
#include "app/win32/buffered_paint.h"
#include "app/win32/custom_controls.h"
#include "app/win32/font_cache.h"
#include "app/win32/gdi_canvas.h"
#include "app/win32/owner_drawn.h"
#include "app/win32/photo_window.h"
#include "app/win32/wide_text.h"
#include "app/win32/window_class.h"

namespace lumetra::win32shell {

using ui::Control;
using ui::Slider;

namespace {

constexpr wchar_t kWindowClass[] = L"Lumetra.Desktop";
// WS_CLIPCHILDREN keeps the background painting, which covers the whole client area, from drawing
// over the children. WS_VISIBLE is left out, so the window starts hidden.
constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD kWindowExtendedStyle = WS_EX_CONTROLPARENT;
// Child ids: the preview's is fixed; the rest only need to be distinct and not zero.
constexpr int kPreviewId = 104;
constexpr int kFirstControlId = 1000;
// A slider takes three ids in a row for label, field and track: the slider with index 2 gets 4006,
// 4007 and 4008. Controls count up from 1000, so the two ranges stay apart up to 3000 controls.
constexpr int kFirstSliderId = 4000;

COLORREF colorref(ui::Rgb c) { return RGB(c.r, c.g, c.b); }

// The work area of the monitor nearest to a window (or of the primary one), in pixels.
RECT workArea(HWND window) {
    MONITORINFO monitor{};
    // The call fails unless the structure's size is filled in first.
    monitor.cbSize = sizeof(monitor);
    // With a null window, as in create, the flag makes this the primary monitor.
    if (GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor)) return monitor.rcWork;
    // These numbers remain only if the system call below fails as well.
    RECT r{0, 0, 1024, 768};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0);
    return r;
}

// The frame (title bar and borders) around a client area at this dpi, in pixels.
SIZE frameSize(unsigned dpi) {
    // An empty client rectangle grows outwards by the frame alone, so left and top turn negative:
    // with left -8 and right 8 the frame is 16 wide.
    RECT r{0, 0, 0, 0};
    AdjustWindowRectExForDpi(&r, kWindowStyle, FALSE, kWindowExtendedStyle, dpi);
    return {r.right - r.left, r.bottom - r.top};
}

// The window's client sizes (device-independent) for the work area of this monitor.
ui::WindowSizes sizesFor(HWND window, unsigned dpi) {
    const RECT work = workArea(window);
    const SIZE frame = frameSize(dpi);
    // MulDiv rounds to the nearest whole number and keeps a 64-bit intermediate: 1040 pixels at
    // 144 dpi are 693.33, so 693.
    const auto dips = [dpi](LONG pixels) { return MulDiv(pixels, 96, static_cast<int>(dpi)); };
    return ui::windowSizes({dips(work.right - work.left), dips(work.bottom - work.top)}, {dips(frame.cx), dips(frame.cy)});
}

}  // namespace

// The language is read from options_, because the parameter has been moved from by then. This
// relies on options_ being declared before presenter_ in the class, as members are initialised in
// declaration order.
MainWindow::MainWindow(MainWindowOptions options)
    : options_(std::move(options)), presenter_(options_.language, *this, dialogs_) {}

// DestroyWindow sends WM_DESTROY before it returns, and that handler stops the presenter again, so
// stop has to bear repeated calls. If the window was closed earlier, WM_NCDESTROY has already set
// window_ to null and the destroy is skipped. The brushes go last because the children's colour
// messages hand them out while the window lives.
MainWindow::~MainWindow() {
    presenter_.stop();
    if (window_ != nullptr) DestroyWindow(window_);
    if (panelBrush_ != nullptr) DeleteObject(panelBrush_);
    if (fieldBrush_ != nullptr) DeleteObject(fieldBrush_);
}

// Returns false when the class cannot be registered or the window cannot be made, which includes
// an exception thrown in didCreate.
bool MainWindow::create() {
    if (!registerWindowClass(options_.instance, kWindowClass, &MainWindow::windowProc)) return false;

    // There is no window yet to ask, so the system dpi sizes it; didCreate then reads the dpi of
    // the window itself.
    const unsigned dpi = GetDpiForSystem();
    const ui::Size client = sizesFor(nullptr, dpi).initial;
    RECT outer{0, 0, MulDiv(client.width, static_cast<int>(dpi), 96), MulDiv(client.height, static_cast<int>(dpi), 96)};
    AdjustWindowRectExForDpi(&outer, kWindowStyle, FALSE, kWindowExtendedStyle, dpi);
    // The last argument hands this object to the window procedure. WM_CREATE is handled before
    // CreateWindowExW returns, so on success the children already exist here.
    const HWND made = CreateWindowExW(kWindowExtendedStyle, kWindowClass, widen(fixed_texts::kAppName).c_str(), kWindowStyle,
                                      CW_USEDEFAULT, CW_USEDEFAULT, outer.right - outer.left, outer.bottom - outer.top,
                                      nullptr, nullptr, options_.instance, this);
    return made != nullptr;
}

LRESULT CALLBACK MainWindow::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    MainWindow* self = windowOwner<MainWindow>(window, message, lParam);
    // Some messages, such as WM_GETMINMAXINFO, come before WM_NCCREATE, when no owner is known
    // yet; others could come after WM_NCDESTROY has cleared it.
    if (self == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    // Stored now because CreateWindowExW has not returned yet, while the WM_CREATE handler already
    // needs window_ as the parent of the children.
    if (message == WM_NCCREATE) self->window_ = window;
    return self->handle(message, wParam, lParam);
}

// ---- creation ------------------------------------------------------------------------------------

HWND MainWindow::createChild(const wchar_t* windowClass, const std::wstring& text, DWORD style, int id) {
    // Children start hidden and with no size; place and placeSlider position and show them. For a
    // child window the menu argument carries its id.
    const HWND child = CreateWindowExW(0, windowClass, text.c_str(), WS_CHILD | style, 0, 0, 0, 0, window_,
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), options_.instance, nullptr);
    // Caught in the WM_CREATE handler, where it makes the whole window creation fail.
    if (child == nullptr) throw std::runtime_error("a control of the main window could not be made");
    return child;
}

void MainWindow::addTooltip(HWND control, const std::string& text) {
    if (text.empty() || tooltip_ == nullptr) return;
    // Each string sits in its own allocation so that the pointer stored in lpszText stays the same
    // when the vector grows. Short strings keep their characters inside the object and would
    // otherwise move with it.
    tooltipTexts_.push_back(std::make_unique<std::wstring>(widen(text)));
    TOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    // The first flag says that uId is a window handle, not a number; the second lets the tooltip
    // watch the control's mouse messages itself, so nothing has to relay them.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = window_;
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.lpszText = tooltipTexts_.back()->data();
    SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

// Makes the native window that suits the control's kind, then records its handle and text under
// the control's index. controlOf searches those handles, and setText and drawItem rely on the
// recorded text.
void MainWindow::createControl(Control c) {
    const ui::ControlTraits& traits = ui::controlTraits(c);
    const std::string text = ui::initialText(c, options_.language);
    const std::wstring wide = widen(text);
    const int id = c == Control::preview ? kPreviewId : kFirstControlId + static_cast<int>(ui::index(c));
    HWND made = nullptr;
    switch (traits.kind) {
        case ui::ControlKind::preview:
            made = createChild(L"STATIC", L"", SS_OWNERDRAW, id);
            break;
        case ui::ControlKind::button:
            made = createChild(L"BUTTON", wide, BS_OWNERDRAW | WS_TABSTOP, id);
            break;
        case ui::ControlKind::label:
            made = createChild(L"STATIC", wide, SS_CENTERIMAGE | SS_NOPREFIX | SS_ENDELLIPSIS | (traits.centred ? SS_CENTER : SS_LEFT), id);
            break;
        case ui::ControlKind::heading:
            made = createChild(L"STATIC", wide, SS_CENTERIMAGE | SS_NOPREFIX | SS_LEFT, id);
            break;
        case ui::ControlKind::status:
            // Without SS_CENTERIMAGE, which would hold the text to a single line, the status can
            // wrap.
            made = createChild(L"STATIC", wide, SS_NOPREFIX | SS_LEFT, id);
            break;
        case ui::ControlKind::numberField:
            made = createChild(L"EDIT", wide, ES_CENTER | ES_AUTOHSCROLL | WS_TABSTOP, id);
            styleNumberField(made);
            break;
        case ui::ControlKind::track:
            made = createChild(TRACKBAR_CLASSW, wide, TBS_NOTICKS | TBS_HORZ | WS_TABSTOP, id);
            SendMessageW(made, TBM_SETRANGE, FALSE, MAKELPARAM(0, 100));
            SendMessageW(made, TBM_SETPAGESIZE, 0, 10);
            styleTrackbar(made, ui::strengthAppearance());
            break;
    }
    controls_[ui::index(c)] = made;
    texts_[ui::index(c)] = text;
    addTooltip(made, ui::tooltipText(c, options_.language));
}

// The field is made before the track, so Tab reaches it first: dialog navigation follows the order
// of creation.
void MainWindow::createSlider(Slider s) {
    const ui::SliderTraits& traits = ui::sliderTraits(s);
    const int id = kFirstSliderId + 3 * static_cast<int>(ui::index(s));
    SliderWindows& w = sliders_[ui::index(s)];
    w.label = createChild(L"STATIC", widen(ui::sliderName(s, options_.language)), SS_CENTERIMAGE | SS_NOPREFIX | SS_LEFT, id);
    w.field = createChild(L"EDIT", widen(fixed_texts::kInitialSliderValue), ES_CENTER | ES_AUTOHSCROLL | WS_TABSTOP, id + 1);
    styleNumberField(w.field);
    w.track = createChild(TRACKBAR_CLASSW, widen(ui::sliderName(s, options_.language)), TBS_NOTICKS | TBS_HORZ | WS_TABSTOP,
                          id + 2);
    // These two messages take a limit as a full LPARAM, whereas TBM_SETRANGE packs both into
    // 16-bit halves.
    SendMessageW(w.track, TBM_SETRANGEMIN, FALSE, traits.minimum);
    SendMessageW(w.track, TBM_SETRANGEMAX, FALSE, 100);
    SendMessageW(w.track, TBM_SETPAGESIZE, 0, 10);
    styleTrackbar(w.track, traits.appearance);
}

// The order matters. The dpi comes first because fonts and layout use it, and the tooltip precedes
// the controls because addTooltip silently does nothing without it. The presenter starts last,
// when the controls it updates exist. An exception from any step reaches the WM_CREATE handler.
void MainWindow::didCreate() {
    dpi_ = windowDpi(window_);
    panelBrush_ = CreateSolidBrush(colorref(ui::colors::panel));
    fieldBrush_ = CreateSolidBrush(colorref(ui::colors::plate));
    dialogs_.setOwner(window_);
    tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr,
                               options_.instance, nullptr);
    if (tooltip_ == nullptr) throw std::runtime_error("the tooltip could not be made");
    // This order also decides how Tab moves through the window.
    for (const ui::CreatedItem& item : ui::creationOrder()) {
        if (const Control* c = std::get_if<Control>(&item)) {
            createControl(*c);
        } else {
            createSlider(std::get<Slider>(item));
        }
    }
    setFonts();
    DragAcceptFiles(window_, TRUE);
    layout();
    // The engine starts looking for cameras at once; its news comes back as a posted
    // message, at most one outstanding.
    const HWND window = window_;
    // The callback holds a copy of the handle and reads no member of this object. The posted
    // message is handled later on the window's own thread, as kCaptureNotified.
    presenter_.start(std::make_unique<CameraCapture>([window] { PostMessageW(window, kCaptureNotified, 0, 0); },
                                                     options_.cameras, options_.capture));
}

// Runs at creation and after each dpi change. The strength field first gets the font of its traits
// in the loop, then the number font in the last line, so that line must stay after the loop.
// WM_SETFONT does not pass ownership of the font to the control.
void MainWindow::setFonts() {
    const Fonts& fonts = fontsAt(dpi_);
    const auto set = [](HWND w, HFONT font) { SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE); };
    for (std::size_t c = 0; c < ui::kControlCount; ++c) {
        set(controls_[c], fonts.get(ui::controlTraits(static_cast<Control>(c)).font));
    }
    for (const SliderWindows& w : sliders_) {
        set(w.label, fonts.get(ui::FontRole::label));
        set(w.field, fonts.get(ui::FontRole::number));
    }
    set(control(Control::strengthField), fonts.get(ui::FontRole::number));
}

// Gives the presenter the client size in device-independent units; the resulting positions come
// back through place and placeSlider.
void MainWindow::layout() {
    RECT client{};
    GetClientRect(window_, &client);
    presenter_.resized(unscaled(client.right), unscaled(client.bottom));
}

// ---- the view ------------------------------------------------------------------------------------------

void MainWindow::setText(Control c, const std::string& text) {
    std::string& shown = texts_[ui::index(c)];
    if (shown == text) return;
    shown = text;
    SetWindowTextW(control(c), widen(text).c_str());
    // An owner-drawn button is painted from texts_ by drawItem, so it needs a repaint after the
    // stored text has changed.
    if (ui::controlTraits(c).kind == ui::ControlKind::button) InvalidateRect(control(c), nullptr, FALSE);
}

void MainWindow::setEnabled(Control c, bool enabled) {
    if ((IsWindowEnabled(control(c)) != FALSE) != enabled) EnableWindow(control(c), enabled ? TRUE : FALSE);
}

namespace {

// Moves and shows a child only when something changed, so that a layout pass repaints
// nothing that stayed where it was.
void placeChild(HWND child, int x, int y, int width, int height, bool visible) {
    // GetWindowRect answers in screen coordinates. Mapping the rectangle as two points turns it
    // into the parent's client coordinates, which MoveWindow uses, so the comparison below is like
    // with like.
    RECT now{};
    GetWindowRect(child, &now);
    MapWindowPoints(HWND_DESKTOP, GetParent(child), reinterpret_cast<POINT*>(&now), 2);
    // A cramped layout may ask for a negative size: -12 becomes 0, which then also compares equal
    // to a child that already has no width.
    width = std::max(0, width);
    height = std::max(0, height);
    if (now.left != x || now.top != y || now.right - now.left != width || now.bottom - now.top != height) {
        MoveWindow(child, x, y, width, height, TRUE);
    }
    // SW_SHOWNA shows the child without activating it.
    if ((IsWindowVisible(child) != FALSE) != visible) ShowWindow(child, visible ? SW_SHOWNA : SW_HIDE);
}

}  // namespace

void MainWindow::place(Control c, const ui::Rect& r, bool visible) {
    placeChild(control(c), scaled(r.x), scaled(r.y), scaled(r.width), scaled(r.height), visible);
}

void MainWindow::placeSlider(Slider s, const ui::SliderRects& r, bool visible) {
    const SliderWindows& w = sliders_[ui::index(s)];
    for (const auto& [child, rect] : {std::pair{w.label, r.label}, std::pair{w.field, r.field}, std::pair{w.track, r.track}}) {
        placeChild(child, scaled(rect.x), scaled(rect.y), scaled(rect.width), scaled(rect.height), visible);
    }
}

namespace {

// Rewrites the field only when the text differs, because setting it would reset the caret and
// selection. The comparison is on characters, not on the number: a field holding "05" is rewritten
// as "5" for the value 5.
void showNumber(HWND field, std::int32_t value) {
    const std::wstring text = std::to_wstring(value);
    wchar_t now[8] = {};
    GetWindowTextW(field, now, 8);
    if (text != now) SetWindowTextW(field, text.c_str());
}

void showTrack(HWND track, std::int32_t value) {
    // TBM_SETPOS sends no WM_HSCROLL, so showing a value does not come back as a move by the user.
    if (SendMessageW(track, TBM_GETPOS, 0, 0) != value) SendMessageW(track, TBM_SETPOS, TRUE, value);
}

void enable(HWND w, bool enabled) {
    if ((IsWindowEnabled(w) != FALSE) != enabled) EnableWindow(w, enabled ? TRUE : FALSE);
}

}  // namespace

void MainWindow::showSlider(Slider s, std::int32_t value, const ui::TrackAppearance& appearance, bool enabled) {
    const SliderWindows& w = sliders_[ui::index(s)];
    setTrackAppearance(w.track, appearance);
    showTrack(w.track, value);
    showNumber(w.field, value);
    enable(w.track, enabled);
    enable(w.field, enabled);
}

void MainWindow::showStrength(std::int32_t value, bool enabled) {
    showTrack(control(Control::strengthTrack), value);
    showNumber(control(Control::strengthField), value);
    enable(control(Control::strengthTrack), enabled);
    enable(control(Control::strengthField), enabled);
}

void MainWindow::repaint(Control c) { InvalidateRect(control(c), nullptr, FALSE); }

// The children are not repainted by this, since the window clips them out.
void MainWindow::repaintWindow() { InvalidateRect(window_, nullptr, FALSE); }

// Shows a menu below the anchor and waits for the choice. Returns the item's position counted from
// 1, or 0 if the menu was dismissed or could not be made; checked counts the same way, so 0 ticks
// nothing.
int MainWindow::popup(Control anchor, const std::vector<std::string>& items, int checked) {
    HMENU menu = CreatePopupMenu();
    if (menu == nullptr) return 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Shown literally: an ampersand would otherwise mark a keyboard shortcut.
        std::wstring text;
        // "R&D" is passed as "R&&D" and appears as "R&D".
        for (wchar_t ch : widen(items[i])) {
            text += ch;
            if (ch == L'&') text += L'&';
        }
        // Ids start at 1 because TrackPopupMenuEx returns 0 when nothing is chosen.
        const int item = static_cast<int>(i) + 1;
        AppendMenuW(menu, MF_STRING | (item == checked ? MF_CHECKED : MF_UNCHECKED), static_cast<UINT_PTR>(item), text.c_str());
    }
    RECT under{};
    GetWindowRect(control(anchor), &under);
    // The flags return the chosen id directly instead of sending WM_COMMAND. The call runs its own
    // message loop, so this window goes on handling messages, and the presenter may be called,
    // before it returns.
    const int chosen = static_cast<int>(TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_LEFTALIGN | TPM_TOPALIGN,
                                                         under.left, under.bottom, window_, nullptr));
    DestroyMenu(menu);
    return chosen;
}

bool MainWindow::openObsOutput(const SharedFrame& frame) { return obs_.open(options_.instance, window_, frame); }

void MainWindow::closeObsOutput() { obs_.close(); }

void MainWindow::publishObsFrame(const SharedFrame& frame) { obs_.publish(frame); }

void MainWindow::openPhotoWindow(const PreviewGrade& grade, const std::filesystem::path& photo) {
    PhotoWindow::open(options_.instance, window_, grade, options_.language, photo);
}

// ---- messages ----------------------------------------------------------------------------------------------

bool MainWindow::preTranslate(MSG& message) {
    // Focus is compared on each call rather than followed through notifications, so the presenter
    // hears of a change with the next message. focused_ is updated before the call so that one
    // move is reported once.
    const HWND now = GetFocus();
    if (now != focused_) {
        focused_ = now;
        focusMoved(now);
    }
    // True means that the dialog navigation, Tab for instance, has used up the message and the
    // caller must not dispatch it again. window_ is null once the window is gone.
    return window_ != nullptr && IsDialogMessageW(window_, &message) != FALSE;
}

std::optional<Control> MainWindow::controlOf(HWND child) const {
    // Keeps a null handle from matching a control that has not been made yet.
    if (child == nullptr) return std::nullopt;
    for (std::size_t c = 0; c < ui::kControlCount; ++c) {
        if (controls_[c] == child) return static_cast<Control>(c);
    }
    return std::nullopt;
}

// A slider's field and track both count as that slider. Focus on a window outside the two tables
// is ignored.
void MainWindow::focusMoved(HWND now) {
    if (now == nullptr) return;
    if (const std::optional<Control> c = controlOf(now)) return presenter_.focusEntered(*c);
    for (std::size_t s = 0; s < ui::kSliderCount; ++s) {
        if (sliders_[s].field == now || sliders_[s].track == now) return presenter_.focusEntered(static_cast<Slider>(s));
    }
}

// Serves both WM_PAINT and WM_PRINTCLIENT, and paints the whole client area because WM_ERASEBKGND
// leaves it unerased.
void MainWindow::paintWindow(HDC dc) {
    RECT client{};
    GetClientRect(window_, &client);
    BufferedPaint buffer(dc, client);
    GdiCanvas canvas(buffer.dc(), dpi_, fontsAt(dpi_));
    presenter_.paintBackground(canvas, unscaled(client.right), unscaled(client.bottom));
}

// The preview is told apart by its handle and gets its rectangle; other items must be found by
// controlOf, or nothing is painted for them. The caption comes from texts_, not from the native
// window.
void MainWindow::drawItem(const DRAWITEMSTRUCT& item) {
    const RECT& r = item.rcItem;
    BufferedPaint buffer(item.hDC, r);
    GdiCanvas canvas(buffer.dc(), dpi_, fontsAt(dpi_));
    if (item.hwndItem == control(Control::preview)) {
        presenter_.paintPreview(canvas, {unscaled(r.left), unscaled(r.top), unscaled(r.right - r.left), unscaled(r.bottom - r.top)});
        return;
    }
    if (const std::optional<Control> c = controlOf(item.hwndItem)) {
        presenter_.paintButton(canvas, *c, buttonState(item, dpi_, texts_[ui::index(*c)]));
    }
}

// Passes on the typed text unparsed when an edit field loses the focus. A disabled field commits
// nothing.
void MainWindow::commitField(HWND field) {
    if (field == nullptr || IsWindowEnabled(field) == FALSE) return;
    // Room for seven characters and the terminator: "123456789" would be read as "1234567".
    wchar_t buffer[8] = {};
    GetWindowTextW(field, buffer, 8);
    const std::string text = narrow(buffer);
    if (field == control(Control::strengthField)) return presenter_.strengthCommitted(text);
    for (std::size_t s = 0; s < ui::kSliderCount; ++s) {
        if (sliders_[s].field == field) return presenter_.fieldCommitted(static_cast<Slider>(s), text);
    }
}

void MainWindow::trackScrolled(HWND track) {
    if (track == nullptr) return;
    // Asked from the track itself, because WM_HSCROLL carries a position only while the thumb is
    // dragged or released, not for keys or page steps.
    const int value = static_cast<int>(SendMessageW(track, TBM_GETPOS, 0, 0));
    if (track == control(Control::strengthTrack)) return presenter_.strengthMoved(value);
    for (std::size_t s = 0; s < ui::kSliderCount; ++s) {
        if (sliders_[s].track == track) return presenter_.trackMoved(static_cast<Slider>(s), value);
    }
}

void MainWindow::dropFiles(HDROP drop) {
    const std::vector<std::filesystem::path> files = droppedFiles(drop);
    // The presenter decides on the whole list at once; a drop it does not take is ignored without
    // a message.
    if (presenter_.takesDrop(files)) presenter_.dropped(files);
}

// Windows expects the smallest outer size in pixels, so the client minimum is scaled up first and
// the frame, already in pixels, is added afterwards: 900 units at 144 dpi make 1350 pixels plus
// the frame.
void MainWindow::sizeLimits(MINMAXINFO& limits) const {
    const ui::Size smallest = sizesFor(window_, dpi_).minimum;
    const SIZE frame = frameSize(dpi_);
    limits.ptMinTrackSize = {scaled(smallest.width) + frame.cx, scaled(smallest.height) + frame.cy};
}

LRESULT MainWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    // Copied because WM_NCDESTROY clears window_ and still has to pass the handle on.
    const HWND window = window_;
    switch (message) {
        case WM_CREATE:
            try {
                didCreate();
                return 0;
            } catch (const std::exception&) {
                // Exceptions must not leave a window procedure; -1 makes CreateWindowExW return
                // null, and create then returns false.
                return -1;
            }
        case WM_DESTROY:
            // The output window goes first, then the engine stops its thread and closes the camera.
            presenter_.stop();
            PostQuitMessage(0);
            return 0;
        case WM_NCDESTROY:
            // With the owner cleared, any later message goes to the default procedure. The null
            // window_ keeps the destructor from destroying the window a second time.
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            window_ = nullptr;
            return DefWindowProcW(window, message, wParam, lParam);
        case WM_SIZE:
            layout();
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            // BeginPaint also marks the area as painted; without it WM_PAINT would keep coming.
            HDC dc = BeginPaint(window, &paint);
            paintWindow(dc);
            EndPaint(window, &paint);
            return 0;
        }
        case WM_PRINTCLIENT:
            paintWindow(reinterpret_cast<HDC>(wParam));
            return 0;
        case WM_ERASEBKGND:
            // Claims that the background is erased, which avoids a flash before paintWindow covers
            // it.
            return 1;
        case WM_GETMINMAXINFO:
            sizeLimits(*reinterpret_cast<MINMAXINFO*>(lParam));
            return 0;
        case WM_DRAWITEM: {
            const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            // The preview is an owner-drawn static, not a button, so it is let through by its id.
            if (item.CtlType != ODT_BUTTON && item.CtlID != kPreviewId) break;
            drawItem(item);
            return TRUE;
        }
        // For notifications lParam is the control's handle. BN_CLICKED is 0, the same high word
        // that menu commands and the Enter key's IDOK carry, so a null lParam is what tells those
        // apart from a click.
        case WM_COMMAND:
            if (HIWORD(wParam) == EN_KILLFOCUS) {
                commitField(reinterpret_cast<HWND>(lParam));
            } else if (HIWORD(wParam) == BN_CLICKED && lParam != 0) {
                if (const std::optional<Control> c = controlOf(reinterpret_cast<HWND>(lParam))) presenter_.clicked(*c);
            }
            return 0;
        case WM_HSCROLL:
            trackScrolled(reinterpret_cast<HWND>(lParam));
            return 0;
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORSTATIC: {
            const auto dc = reinterpret_cast<HDC>(wParam);
            const auto child = reinterpret_cast<HWND>(lParam);
            // A disabled edit field asks for its colours through WM_CTLCOLORSTATIC, so the
            // strength field is named here to keep its plate colours then.
            if (message == WM_CTLCOLOREDIT || child == control(Control::strengthField)) {
                SetTextColor(dc, colorref(ui::colors::text));
                SetBkColor(dc, colorref(ui::colors::plate));
                return reinterpret_cast<LRESULT>(fieldBrush_);
            }
            // Slider labels are not in the control table, so they yield no control and get the
            // muted colour.
            const std::optional<Control> c = controlOf(child);
            const bool heading = c && ui::controlTraits(*c).kind == ui::ControlKind::heading;
            SetTextColor(dc, colorref(heading ? ui::colors::text : ui::colors::muted));
            SetBkColor(dc, colorref(ui::colors::panel));
            // The background colour fills only behind the letters; the brush fills the rest. The
            // system does not delete a returned brush, so the same one serves every time.
            return reinterpret_cast<LRESULT>(panelBrush_);
        }
        case WM_DPICHANGED: {
            // Must be set before SetWindowPos, which can send WM_SIZE at once and so lay out the
            // children with the new scale.
            dpi_ = HIWORD(wParam);
            setFonts();
            const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
            SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                         suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
            // WM_SIZE comes only when the size changes, but the children need new pixel positions
            // at the new dpi in either case.
            layout();
            return 0;
        }
        case WM_MOUSEWHEEL: {
            // Wheel positions are in screen coordinates, unlike those of the button messages. The
            // casts to short keep the sign on a monitor left of or above the primary one: 0xFF38
            // is -200, not 65336.
            POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            ScreenToClient(window, &at);
            // One notch is 120: a delta of 240 gives 2 and -120 gives -1.
            const int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
            if (presenter_.wheel(unscaled(at.x), unscaled(at.y), notches)) return 0;
            break;
        }
        case WM_LBUTTONDOWN:
            // With the capture, moves and the release still arrive when the pointer leaves the
            // window during a drag.
            SetCapture(window);
            pointerHeld_ = true;
            presenter_.pointerPressed(unscaled(static_cast<short>(LOWORD(lParam))), unscaled(static_cast<short>(HIWORD(lParam))));
            return 0;
        case WM_MOUSEMOVE:
            if (pointerHeld_) {
                presenter_.pointerMoved(unscaled(static_cast<short>(LOWORD(lParam))), unscaled(static_cast<short>(HIWORD(lParam))));
            }
            return 0;
        case WM_LBUTTONUP:
        case WM_CAPTURECHANGED:
            if (pointerHeld_) {
                // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED before it returns;
                // that nested message then finds nothing held, and the presenter hears of one
                // release only. If another window takes the capture, the same branch ends the drag
                // without a button-up.
                pointerHeld_ = false;
                if (message == WM_LBUTTONUP) ReleaseCapture();
                presenter_.pointerReleased();
            }
            return 0;
        case WM_DROPFILES:
            dropFiles(reinterpret_cast<HDROP>(wParam));
            return 0;
        case kCaptureNotified:
            presenter_.captureNotified();
            return 0;
        case kObsOutputClosed:
            // Only news when no output window is open again by now.
            if (!obs_.isOpen()) presenter_.obsOutputClosed();
            return 0;
        default:
            break;
    }
    // Also reached by the cases that break: a wheel turn the presenter did not use and a draw
    // request for some other item.
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace lumetra::win32shell
