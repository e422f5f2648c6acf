#pragma once
// The main window: the live preview, the tools panel under it and the four-page sidebar.
// Its state and every decision live in WindowModel; this class creates the widgets, places
// them by the layout, paints them, and turns clicks into model calls and grades for the
// capture engine.

#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <array>
#include <memory>

#include "app/capture/camera_capture.h"
#include "app/texts/language.h"
#include "app/ui/controls.h"
#include "app/ui/window_model.h"
#include "app/window/gradient_track.h"
#include "app/window/number_field.h"
#include "app/window/obs_output.h"
#include "app/window/dialogs.h"
#include "app/window/painted_widgets.h"

namespace lumetra::ui {

struct MainWindowOptions {
    Language language = Language::english;
    std::shared_ptr<CameraBackend> cameras;  // where the pictures come from
    CaptureOptions capture;
    std::shared_ptr<Dialogs> dialogs;  // Qt's own when empty
};

class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(MainWindowOptions options);
    ~MainWindow() override;

    // ---- for the shell's tests -----------------------------------------------------------
    WindowModel& model() { return model_; }
    QWidget* control(Control c) const { return controls_[index(c)]; }
    QLabel* sliderLabel(Slider s) const { return sliders_[index(s)].label; }
    NumberField* sliderField(Slider s) const { return sliders_[index(s)].field; }
    GradientTrack* sliderTrack(Slider s) const { return sliders_[index(s)].track; }
    ObsOutputWindow* obsOutput() const { return obs_; }
    CameraCapture* capture() const { return capture_.get(); }
    // How many capture notifications have been answered with a snapshot.
    int snapshotsTaken() const { return snapshotsTaken_; }

    void toggleObsOutput();
    // The style and LUT commands, also reached by dropping files on the window.
    void applyBuiltinStyle(int index);
    void importStyle(const std::filesystem::path& path);
    void importLut(const std::filesystem::path& path);
    // A look given on the command line, applied as the Styles page would apply it.
    void applyStyle(LoadedStyle loaded, int mark);
    void setLut(LoadedLut loaded);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    struct SliderWidgets {
        QLabel* label = nullptr;
        NumberField* field = nullptr;
        GradientTrack* track = nullptr;
    };

    void createControls();
    void createControl(Control c);
    void createSlider(Slider s);
    FlatButton* button(Control c, const std::string& text);
    QLabel* label(Control c, const std::string& text, bool heading, bool wrap);

    // Placing and showing.
    void layoutControls();
    void syncSliders();
    void syncSlider(Slider s);
    void syncTexts();
    void syncAll();
    void sendGrade();

    // Events from the controls and the capture engine.
    void onClicked(Control c);
    void onTrackMoved(Slider s, int value);
    void onFieldCommitted(Slider s);
    void onStrengthMoved(int value);
    void onStrengthCommitted();
    void onCaptureNotification();
    void chooseCamera();
    void chooseCameraMode();
    void openTool(Tool tool);
    void closeObsOutput();
    void onStyleCommand(Control c);
    void chooseUserStyle();
    void saveStyle();
    void exportLook();
    void chooseMakeupColor(bool lips);
    // Runs a file command; a file error ends it with a warning and changes nothing.
    template <class Command>
    void fileCommand(Command&& command);

    // Painting (window_painting.cpp).
    void paintButton(QPainter& painter, Control c, const FlatButton& b) const;
    void paintToolButton(QPainter& painter, Tool tool, const FlatButton& b) const;
    void paintChannelButton(QPainter& painter, int channel, const FlatButton& b) const;
    void paintActionButton(QPainter& painter, Control c, const FlatButton& b) const;
    void paintPreview(QPainter& painter, const QRect& rect) const;

    WindowModel model_;
    MainWindowOptions options_;
    std::array<QWidget*, kControlCount> controls_{};
    std::array<SliderWidgets, kSliderCount> sliders_{};
    std::unique_ptr<CameraCapture> capture_;
    QPointer<ObsOutputWindow> obs_;
    std::shared_ptr<Dialogs> dialogs_;
    int snapshotsTaken_ = 0;
};

}  // namespace lumetra::ui
