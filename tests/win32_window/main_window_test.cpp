// The Win32 main window in this process, on a camera whose every answer is scripted. Runs on
// a desktop (scripts/wine-desktop.sh under Wine): windows need a display.

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "app/cameras/simulated/simulated_camera.h"
#include "app/capture_api/capture_codes.h"
#include "app/ui/layout.h"
#include "app/ui/obs_output.h"
#include "app/win32/drawing_context.h"
#include "app/win32/main_window.h"
#include "app/win32/wide_text.h"

namespace lumetra::win32shell {
namespace {

using ui::Control;
using ui::Slider;

// Drives a real MainWindow over a SimulatedBackend, whose cameras all come from this helper: one
// 320 by 180 format and an open that succeeds unless an error is given. The fixture's open creates
// and shows the window, but posted work moves on only while pump runs the message loop. Tests
// therefore act on the controls with messages, pump until the presenter's model reaches the
// expected state, and then compare the model with what the actual windows hold. TearDown takes the
// window down in the reverse order.
SimulatedCamera camera(CaptureCode openError = kCaptureOk) {
    SimulatedCamera c;
    c.device = {"sim-1", "Simulated camera"};
    c.types = {{PixelFormat::bgrx, 320, 180, 30, 1}};
    c.openError = openError;
    return c;
}

class MainWindowTest : public ::testing::Test {
protected:
    void open(std::vector<SimulatedCamera> cameras) {
        backend_ = std::make_shared<SimulatedBackend>(std::move(cameras));
        // About thirty frames a second, so a first frame arrives well within the time pump allows
        // by default.
        backend_->setFrameInterval(std::chrono::milliseconds(33));
        MainWindowOptions options;
        options.instance = GetModuleHandleW(nullptr);
        options.cameras = backend_;
        window_ = std::make_unique<MainWindow>(options);
        ASSERT_TRUE(window_->create());
        // Shows the window without activating it, so a test run does not take the focus.
        ShowWindow(window_->window(), SW_SHOWNOACTIVATE);
        UpdateWindow(window_->window());
    }

    void TearDown() override {
        // The handle is destroyed first, then the loop runs for 50 ms while the MainWindow object
        // still exists, so messages still queued are handled by a live object. Only then is the
        // object released.
        if (window_ && window_->window() != nullptr) DestroyWindow(window_->window());
        pump([] { return false; }, 50);
        window_.reset();
    }

    // Runs the message loop until done() or the time is up.
    bool pump(const std::function<bool()>& done, int milliseconds = 5000) {
        // A steady clock, so a change of the system time cannot shorten or prolong the wait.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < end) {
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                // Destroying a main window usually posts WM_QUIT. It is dropped here so that it
                // neither ends the wait nor reaches the dispatcher.
                if (message.message == WM_QUIT) continue;
                // The window sees each message before it is translated, as in an application's own
                // loop; one it has consumed must not be dispatched again.
                if (window_ && window_->preTranslate(message)) continue;
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
            if (done()) return true;
            // Gives the processor away between rounds; the condition is looked at about every 10
            // ms.
            Sleep(10);
        }
        // One last look, so a condition met during the final round still counts. Callers that pass
        // a condition that is always false use pump as a plain delay and ignore this result.
        return done();
    }

    const ui::WindowModel& model() { return window_->presenter().model(); }

    std::string textOf(HWND w) {
        // Holds 255 characters and the terminator; a longer text would be cut.
        wchar_t buffer[256] = {};
        GetWindowTextW(w, buffer, 256);
        return narrow(buffer);
    }

    // A click of the left button at x (client pixels) in the middle of a control.
    void click(HWND w, int x) {
        RECT r{};
        GetClientRect(w, &r);
        // A client rectangle starts at 0, so half of its bottom is the middle row. SendMessageW
        // returns after the control has handled the message, so press and release are complete
        // when click returns, without moving the real pointer.
        const LPARAM at = MAKELPARAM(x, r.bottom / 2);
        SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(w, WM_LBUTTONUP, 0, at);
    }

    // Declared first, so it is constructed before the window and destroyed after it.
    DrawingContext drawing_;
    std::shared_ptr<SimulatedBackend> backend_;
    std::unique_ptr<MainWindow> window_;
};

TEST_F(MainWindowTest, ACameraThatRefusesAccessShowsTheAccessTextWithItsCode) {
    open({camera(kAccessDenied)});
    // The code in brackets is the Windows result for access denied, shown after the readable text.
    const std::string expected =
        "Camera access is blocked. Allow desktop apps to use the camera in Windows Settings.  [0x80070005]";
    ASSERT_TRUE(pump([&] { return model().statusText() == expected; })) << model().statusText();
    // Shown on the preview: without a frame the text is drawn in the placeholder colour,
    // centred, over black.
    const HWND preview = window_->controlWindow(Control::preview);
    InvalidateRect(preview, nullptr, FALSE);
    // Waits the full 300 ms, so that the repaint requested above is on the screen before its
    // pixels are read.
    pump([] { return false; }, 300);
    RECT r{};
    GetClientRect(preview, &r);
    HDC screen = GetDC(preview);
    int lit = 0;
    // Samples a band of 60 rows around the middle, every second column. Black gives no hits, so
    // more than 50 light pixels can only come from something drawn there.
    for (int y = r.bottom / 2 - 30; y < r.bottom / 2 + 30; ++y) {
        for (int x = 0; x < r.right; x += 2) {
            const COLORREF c = GetPixel(screen, x, y);
            if (GetRValue(c) > 150 && GetGValue(c) > 150 && GetBValue(c) > 150) ++lit;
        }
    }
    ReleaseDC(preview, screen);
    EXPECT_GT(lit, 50) << "no text drawn in the middle of the preview";
    // Without a running camera there is no picture to correct.
    EXPECT_FALSE(IsWindowEnabled(window_->controlWindow(Control::autoCorrect)));
}

TEST_F(MainWindowTest, NoCameraShowsTheNoCamerasTextAndADisabledSelector) {
    open({});
    ASSERT_TRUE(pump([&] { return model().statusText() == "No cameras found. Connect a camera and click Refresh."; }))
        << model().statusText();
    EXPECT_FALSE(IsWindowEnabled(window_->controlWindow(Control::cameraSelector)));
    EXPECT_EQ(textOf(window_->controlWindow(Control::cameraSelector)), "—");
}

// 994 x 691 of client area at 96 dpi, scaled at any other, unless the work area is smaller:
// then the whole window stays reachable on the screen.
TEST_F(MainWindowTest, TheWindowCannotBeMadeSmallerThanItsMinimumClientArea) {
    open({camera()});
    const HWND main = window_->window();
    const int dpi = static_cast<int>(GetDpiForWindow(main));
    // The message is sent directly, so the window's own procedure fills in the limits without
    // anyone resizing it.
    MINMAXINFO limits{};
    SendMessageW(main, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    // Starting from an empty rectangle, the adjusted one holds nothing but the frame: right minus
    // left is the width of both borders together. The styles have to match the window's, or the
    // frame would differ.
    RECT frame{0, 0, 0, 0};
    AdjustWindowRectExForDpi(&frame, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, FALSE, WS_EX_CONTROLPARENT, dpi);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(main, MONITOR_DEFAULTTOPRIMARY), &monitor));
    // Only the client size is scaled, since the frame is already in pixels of this dpi: 994 at 144
    // dpi becomes 1491, plus the frame. The work area caps the sum.
    const auto expected = [&](int client, LONG frameSize, LONG work) {
        return std::min<LONG>(MulDiv(client, dpi, 96) + frameSize, work);
    };
    EXPECT_NEAR(limits.ptMinTrackSize.x,
                expected(ui::kMinimumClientWidth, frame.right - frame.left, monitor.rcWork.right - monitor.rcWork.left), 2);
    EXPECT_NEAR(limits.ptMinTrackSize.y,
                expected(ui::kMinimumClientHeight, frame.bottom - frame.top, monitor.rcWork.bottom - monitor.rcWork.top), 2);
    if (dpi == 96) {
        EXPECT_EQ(limits.ptMinTrackSize.x - (frame.right - frame.left), ui::kMinimumClientWidth);
        EXPECT_EQ(limits.ptMinTrackSize.y - (frame.bottom - frame.top), ui::kMinimumClientHeight);
    }
}

TEST_F(MainWindowTest, EnterInANumberFieldCommitsClampedValuesAndRestoresWhatDoesNotParse) {
    open({camera()});
    ASSERT_TRUE(pump([&] { return model().statusText() == "Live preview"; }));
    // The order matters: the two texts that do not parse expect -7, the value left by the row
    // before them. 250 and -300 are clamped to the ends of the range, 100 and -100.
    const HWND field = window_->sliderField(Slider::exposure);
    struct Case {
        const wchar_t* typed;
        int value;
    } cases[] = {{L"250", 100}, {L"-7", -7}, {L"12x", -7}, {L"abc", -7}, {L" 40", 40}, {L"-300", -100}};
    for (const Case& c : cases) {
        SetWindowTextW(field, c.typed);
        // Enter reaches an edit control as the character 13, which is the value of VK_RETURN.
        SendMessageW(field, WM_CHAR, VK_RETURN, 0);
        pump([] { return false; }, 50);
        EXPECT_EQ(model().sliderValue(Slider::exposure), c.value) << narrow(c.typed);
        EXPECT_EQ(textOf(field), std::to_string(c.value)) << narrow(c.typed);
    }
    wchar_t five[] = L"12345";
    SetWindowTextW(field, L"");
    // Sent as single characters because an edit control's length limit applies to typing, not to
    // SetWindowTextW.
    for (wchar_t ch : std::wstring(five)) SendMessageW(field, WM_CHAR, ch, 0);
    EXPECT_EQ(textOf(field), "1234") << "a number field takes four characters";
}

TEST_F(MainWindowTest, AClickOnATrackJumpsToThePointerAndADoubleClickResets) {
    open({camera()});
    ASSERT_TRUE(pump([&] { return model().statusText() == "Live preview"; }));
    // A 0..100 slider on a 200-pixel track at 96 dpi.
    const HWND track = window_->sliderTrack(Slider::transition);
    // A fixed width makes the expected values independent of the layout and the window's size.
    MoveWindow(track, 0, 0, 200, 30, FALSE);
    EnableWindow(track, TRUE);
    struct Case {
        int x, value;
    } cases[] = {{9, 0}, {191, 100}, {100, 50}};
    for (const Case& c : cases) {
        click(track, c.x);
        pump([] { return false; }, 50);
        // The control and the model are both asked, since a thumb that moved without telling the
        // presenter would look right on the screen only.
        EXPECT_EQ(SendMessageW(track, TBM_GETPOS, 0, 0), c.value) << c.x;
        EXPECT_EQ(model().sliderValue(Slider::transition), c.value) << c.x;
    }
    // The second press arrives as a plain press, as it does when the control is not asked
    // for double-clicks: the remembered first click makes it one.
    click(track, 180);
    // Same place, straight after the first click, so the pair counts as a double click. Without
    // the reset the value would be near 94, from (180 - 9) / 182.
    click(track, 180);
    pump([] { return false; }, 50);
    EXPECT_EQ(model().sliderValue(Slider::transition), ui::sliderTraits(Slider::transition).appearance.resetValue);
}

// Every control sits where the layout puts it, each number scaled to the window's dpi on its
// own (run at 96 and at 192 dpi), and shows or hides as the layout says.
TEST_F(MainWindowTest, EveryControlIsPlacedAtTheWindowsDpi) {
    open({camera()});
    const HWND main = window_->window();
    const int dpi = static_cast<int>(GetDpiForWindow(main));
    RECT client{};
    GetClientRect(main, &client);
    const auto scaled = [dpi](int v) { return MulDiv(v, dpi, 96); };
    const ui::LayoutState state = model().layoutState();
    // The layout works in device-independent pixels, so the client size is converted back before
    // it is computed.
    const ui::MainLayout layout =
        ui::computeLayout(MulDiv(client.right, 96, dpi), MulDiv(client.bottom, 96, dpi), state);
    const ui::Visibility visible = ui::computeVisibility(state, layout);
    const auto placedAt = [&](HWND child, const ui::Rect& r, bool shown, const std::string& what) {
        RECT now{};
        GetWindowRect(child, &now);
        // Converts both corners from screen to client coordinates in one call by treating the RECT
        // as two points.
        MapWindowPoints(HWND_DESKTOP, main, reinterpret_cast<POINT*>(&now), 2);
        EXPECT_EQ(IsWindowVisible(child) != FALSE, shown) << what;
        // The place of a hidden control is left unchecked; only its being hidden matters.
        if (!shown) return;
        EXPECT_EQ(now.left, scaled(r.x)) << what;
        EXPECT_EQ(now.top, scaled(r.y)) << what;
        EXPECT_EQ(now.right - now.left, std::max(0, scaled(r.width))) << what;
        EXPECT_EQ(now.bottom - now.top, std::max(0, scaled(r.height))) << what;
        // Nothing cut: a shown control lies inside the client area.
        EXPECT_LE(now.right, client.right) << what;
        EXPECT_LE(now.bottom, client.bottom) << what;
    };
    for (std::size_t c = 0; c < ui::kControlCount; ++c) {
        placedAt(window_->controlWindow(static_cast<Control>(c)), layout.controls[c], visible.controls[c],
                 "control " + std::to_string(c));
    }
    for (std::size_t s = 0; s < ui::kSliderCount; ++s) {
        // A slider's track and field share one visibility flag, so they must appear and disappear
        // together.
        placedAt(window_->sliderTrack(static_cast<Slider>(s)), layout.sliders[s].track, visible.sliders[s],
                 "slider track " + std::to_string(s));
        placedAt(window_->sliderField(static_cast<Slider>(s)), layout.sliders[s].field, visible.sliders[s],
                 "slider field " + std::to_string(s));
    }
    std::printf("placed at %d dpi in a %ld x %ld client area\n", dpi, client.right, client.bottom);
}

TEST_F(MainWindowTest, ClosingTheObsOutputWindowTurnsItsButtonBackOnce) {
    open({camera()});
    ASSERT_TRUE(pump([&] { return model().statusText() == "Live preview"; }));
    const HWND toggle = window_->controlWindow(Control::obsToggle);
    // The message a button sends its parent when clicked: the control's id in the low word, the
    // notification in the high word and its handle alongside.
    SendMessageW(window_->window(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(toggle), BN_CLICKED), reinterpret_cast<LPARAM>(toggle));
    ASSERT_TRUE(window_->obsOutput().isOpen());
    EXPECT_EQ(textOf(toggle), "Close OBS output");
    const HWND obs = window_->obsOutput().window();
    EXPECT_EQ(textOf(obs), ui::kObsOutputTitle);
    // The client area takes the frame's size with the first frame.
    ASSERT_TRUE(pump([&] {
        // 320 by 180 is the size of the simulated camera's frames.
        RECT r{};
        GetClientRect(obs, &r);
        return r.right == 320 && r.bottom == 180;
    }));
    // What the close button of the window leads to, so this is closing it by hand, not through the
    // toggle.
    SendMessageW(obs, WM_CLOSE, 0, 0);
    // The button changes back only once the message loop has run, so the text is waited for before
    // the other states are checked.
    ASSERT_TRUE(pump([&] { return textOf(toggle) == "Open OBS output"; }));
    EXPECT_FALSE(window_->obsOutput().isOpen());
    EXPECT_FALSE(model().obsOpen());
}

}  // namespace
}  // namespace lumetra::win32shell
