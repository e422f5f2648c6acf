#pragma once
// The main window in Win32: one child window per control of ui::controlTraits (owner-drawn
// buttons, statics, the styled trackbars and number fields), placed at the window's dpi,
// shown and painted as the presenter says, with every message forwarded to it. Every
// decision lives in ui::MainPresenter.

#include <windows.h>

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "app/capture/camera_capture.h"
#include "app/texts/language.h"
#include "app/ui/main_presenter.h"
#include "app/ui/main_view.h"
#include "app/win32/obs_output_window.h"
#include "app/win32/win32_dialogs.h"

namespace lumetra::win32shell {

// The capture engine's news, posted at most once until the window takes a snapshot.
inline constexpr UINT kCaptureNotified = WM_APP + 1;

struct MainWindowOptions {
    HINSTANCE instance = nullptr;
    Language language = Language::english;
    std::shared_ptr<CameraBackend> cameras;  // where the pictures come from
    CaptureOptions capture;
};

class MainWindow : private ui::MainView {
public:
    explicit MainWindow(MainWindowOptions options);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Registers the class and makes the window with every control and the capture engine;
    // false when any of it failed.
    bool create();
    HWND window() const { return window_; }
    ui::MainPresenter& presenter() { return presenter_; }

    // What the message loop does with each message before dispatching it: the dialog
    // manager's keyboard navigation (true: it took the message), and the focus's moves.
    bool preTranslate(MSG& message);

    // ---- for the shell's tests -----------------------------------------------------------
    HWND controlWindow(ui::Control c) const { return controls_[ui::index(c)]; }
    HWND sliderField(ui::Slider s) const { return sliders_[ui::index(s)].field; }
    HWND sliderTrack(ui::Slider s) const { return sliders_[ui::index(s)].track; }
    const ObsOutputWindow& obsOutput() const { return obs_; }

private:
    struct SliderWindows {
        HWND label = nullptr;
        HWND field = nullptr;
        HWND track = nullptr;
    };

    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    // Every child, in creation (and keyboard) order; throws when one cannot be made.
    void didCreate();
    HWND createChild(const wchar_t* windowClass, const std::wstring& text, DWORD style, int id);
    void createControl(ui::Control control);
    void createSlider(ui::Slider slider);
    void addTooltip(HWND control, const std::string& text);
    void setFonts();
    void layout();
    void paintWindow(HDC dc);
    void drawItem(const DRAWITEMSTRUCT& item);
    void commitField(HWND field);
    void trackScrolled(HWND track);
    void dropFiles(HDROP drop);
    void focusMoved(HWND now);
    void sizeLimits(MINMAXINFO& limits) const;

    int scaled(int value) const { return MulDiv(value, static_cast<int>(dpi_), 96); }
    int unscaled(int value) const { return MulDiv(value, 96, static_cast<int>(dpi_)); }
    HWND control(ui::Control c) const { return controls_[ui::index(c)]; }
    // The control a child window is, if it is one (slider parts are not).
    std::optional<ui::Control> controlOf(HWND child) const;

    // ui::MainView
    void setText(ui::Control control, const std::string& text) override;
    void setEnabled(ui::Control control, bool enabled) override;
    void place(ui::Control control, const ui::Rect& rect, bool visible) override;
    void placeSlider(ui::Slider slider, const ui::SliderRects& rects, bool visible) override;
    void showSlider(ui::Slider slider, std::int32_t value, const ui::TrackAppearance& appearance, bool enabled) override;
    void showStrength(std::int32_t value, bool enabled) override;
    void repaint(ui::Control control) override;
    void repaintWindow() override;
    int popup(ui::Control anchor, const std::vector<std::string>& items, int checked) override;
    bool openObsOutput(const SharedFrame& frame) override;
    void closeObsOutput() override;
    void publishObsFrame(const SharedFrame& frame) override;
    void openPhotoWindow(const PreviewGrade& grade, const std::filesystem::path& photo) override;

    MainWindowOptions options_;
    HWND window_ = nullptr;
    unsigned dpi_ = 96;
    Win32Dialogs dialogs_{nullptr};
    ui::MainPresenter presenter_;
    HWND tooltip_ = nullptr;
    std::array<HWND, ui::kControlCount> controls_{};
    std::array<std::string, ui::kControlCount> texts_{};
    std::array<SliderWindows, ui::kSliderCount> sliders_{};
    // Tooltip texts stay alive for as long as their tools.
    std::vector<std::unique_ptr<std::wstring>> tooltipTexts_;
    HBRUSH panelBrush_ = nullptr;
    HBRUSH fieldBrush_ = nullptr;
    ObsOutputWindow obs_;
    HWND focused_ = nullptr;
    bool pointerHeld_ = false;
};

}  // namespace lumetra::win32shell
