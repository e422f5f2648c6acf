#pragma once
// The main window without a toolkit: it owns the window's state (WindowModel) and the
// capture engine, takes every event the shell forwards (clicks, slider and field changes,
// drops, capture notifications), decides what follows, and tells the view what to show. The
// shell only creates widgets, forwards events and paints through the painters below.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/capture_api/capture_engine.h"
#include "app/texts/language.h"
#include "app/ui/canvas.h"
#include "app/ui/dialogs.h"
#include "app/ui/drawing_kit.h"
#include "app/ui/main_view.h"
#include "app/ui/startup_look.h"
#include "app/ui/window_model.h"

namespace lumetra::ui {

class MainPresenter {
public:
    // The view and the dialogs must outlive the presenter.
    MainPresenter(Language language, MainView& view, Dialogs& dialogs);
    ~MainPresenter();
    MainPresenter(const MainPresenter&) = delete;
    MainPresenter& operator=(const MainPresenter&) = delete;

    // Once every control exists: the controls that wait for the engine are disabled, every
    // control shows the state, then the engine (made last, already looking for cameras)
    // gets its first grade. Until then clicks do nothing.
    void start(std::unique_ptr<CaptureEngine> engine);
    // The shutdown order: the OBS output window closes, then the engine stops its thread and
    // closes the camera. Events after this do nothing.
    void stop();

    // ---- events from the shell -----------------------------------------------------------------
    // The client area's size (device-independent pixels): every control is placed again.
    void resized(std::int32_t width, std::int32_t height);
    void clicked(Control control);
    // The user moved a slider's track.
    void trackMoved(Slider slider, std::int32_t value);
    // A slider's number field was left or Enter was pressed in it, with this text.
    void fieldCommitted(Slider slider, const std::string& text);
    void strengthMoved(std::int32_t value);
    void strengthCommitted(const std::string& text);
    // The engine's notification, delivered on the interface thread.
    void captureNotified();
    // The OBS output window was closed by its own close box.
    void obsOutputClosed();
    // Files dropped on the window: photos open photo windows, .cube files become the LUT,
    // .json files are imported as styles.
    bool takesDrop(const std::vector<std::filesystem::path>& files) const;
    void dropped(const std::vector<std::filesystem::path>& files);
    // The mouse wheel at (x, y) of the client area, in notches (positive: away from the user).
    // Over a sidebar page that does not fit, it scrolls the page; false when it did nothing.
    bool wheel(std::int32_t x, std::int32_t y, std::int32_t notches);
    // The left button on the window's own background, where the sidebar's scroll bar is.
    void pointerPressed(std::int32_t x, std::int32_t y);
    void pointerMoved(std::int32_t x, std::int32_t y);
    void pointerReleased();
    // The keyboard focus reached a control or a slider: a page scrolled away brings it in view.
    void focusEntered(CreatedItem item);

    // ---- commands also reached from outside a click -------------------------------------------
    void toggleObsOutput();
    // The look given on the command line, applied as the Styles page applies a style.
    void applyStartupLook(StartupLook look);

    // ---- painting ------------------------------------------------------------------------------
    void paintBackground(Canvas& canvas, std::int32_t width, std::int32_t height) const;
    void paintButton(Canvas& canvas, Control control, const ButtonState& button) const;
    void paintPreview(Canvas& canvas, const Rect& rect) const;

    // ---- what tests look at --------------------------------------------------------------------
    WindowModel& model() { return model_; }
    const WindowModel& model() const { return model_; }
    CaptureEngine* engine() const { return engine_.get(); }
    // How many notifications have been answered with a snapshot.
    int snapshotsTaken() const { return snapshotsTaken_; }

private:
    // Showing the state.
    void layoutControls();
    void syncSlider(Slider slider);
    void syncSliders();
    void syncTexts();
    void syncAll();
    void sendGrade();
    void openTool(Tool tool);
    void selectHslChannel(int channel);
    void chooseCamera();
    void chooseCameraMode();
    void closeObsOutput();

    // The style, LUT, colour and photo commands (main_presenter_commands.cpp).
    bool styleCommand(Control control);
    void applyStyle(LoadedStyle loaded, int mark);
    void setLut(LoadedLut loaded);
    void applyBuiltinStyle(int index);
    void importStyle(const std::filesystem::path& path);
    void importLut(const std::filesystem::path& path);
    void chooseUserStyle();
    void saveStyle();
    void exportLook();
    void chooseMakeupColor(bool lips);
    void openPhoto(const std::filesystem::path& photo);
    // Asks where to save with these filters and default name, then writes there.
    template <class Write>
    void saveThrough(const char* filters, const char* defaultName, Write&& write);
    // Runs a file command; a file error ends it with a warning and changes nothing.
    template <class Command>
    void fileCommand(Command&& command);

    WindowModel model_;
    MainView& view_;
    Dialogs& dialogs_;
    std::unique_ptr<CaptureEngine> engine_;
    // Scrolls the sidebar page, kept within what it can scroll, and places everything again.
    void scrollSidebar(std::int32_t scroll);

    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::optional<std::int32_t> thumbGrip_;  // while the scroll bar's thumb is dragged: where it was held
    int snapshotsTaken_ = 0;
    CameraState incoming_;  // each snapshot is read into this, holding the one before's storage
};

}  // namespace lumetra::ui
