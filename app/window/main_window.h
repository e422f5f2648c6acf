#pragma once
// The main window in Qt Widgets: one widget per control of ui::controlTraits, placed, shown
// and painted as the presenter says, with every event forwarded to it. Every decision lives
// in ui::MainPresenter.

#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <array>
#include <memory>

#include "app/capture/camera_capture.h"
#include "app/texts/language.h"
#include "app/ui/main_presenter.h"
#include "app/ui/main_view.h"
#include "app/window/obs_output.h"
#include "app/window/qt_dialogs.h"
#include "app/window/widgets.h"

namespace lumetra::qtshell {

struct MainWindowOptions {
    Language language = Language::english;
    std::shared_ptr<CameraBackend> cameras;  // where the pictures come from
    CaptureOptions capture;
    std::shared_ptr<ui::Dialogs> dialogs;  // answers every window's questions; Qt's when empty
};

class MainWindow : public QWidget, private ui::MainView {
    Q_OBJECT
public:
    explicit MainWindow(MainWindowOptions options);
    ~MainWindow() override;

    ui::MainPresenter& presenter() { return presenter_; }

    // ---- for the shell's tests -----------------------------------------------------------
    ui::WindowModel& model() { return presenter_.model(); }
    QWidget* control(ui::Control c) const { return controls_[ui::index(c)]; }
    QLabel* sliderLabel(ui::Slider s) const { return sliders_[ui::index(s)].label; }
    NumberField* sliderField(ui::Slider s) const { return sliders_[ui::index(s)].field; }
    GradientTrack* sliderTrack(ui::Slider s) const { return sliders_[ui::index(s)].track; }
    ObsOutputWindow* obsOutput() const { return obs_; }
    CaptureEngine* capture() const { return presenter_.engine(); }
    int snapshotsTaken() const { return presenter_.snapshotsTaken(); }
    void toggleObsOutput() { presenter_.toggleObsOutput(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct SliderWidgets {
        QLabel* label = nullptr;
        NumberField* field = nullptr;
        GradientTrack* track = nullptr;
    };

    // The smallest size, and with `initial` the size too, bounded by the screen's work area.
    void fitScreen(bool initial);
    void focusMoved(QWidget* now);
    void createControl(ui::Control c);
    void createSlider(ui::Slider s);
    QLabel* label(const std::string& text, ui::FontRole font, ui::Rgb color, Qt::Alignment alignment, bool wrap);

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
    QtDialogs ownDialogs_{this};
    ui::MainPresenter presenter_;
    std::array<QWidget*, ui::kControlCount> controls_{};
    std::array<SliderWidgets, ui::kSliderCount> sliders_{};
    QPointer<ObsOutputWindow> obs_;
    QMetaObject::Connection focusWatch_;
    bool screenWatched_ = false;
};

}  // namespace lumetra::qtshell
