#pragma once
// The OBS output window: a separate top-level window titled "Lumetra — OBS Output" whose
// drawable area is exactly the graded frame's size and shows nothing but the frame. OBS
// picks it up with its window capture (Xcomposite on X11, PipeWire on Wayland) by title.

#include <QWidget>

#include "app/capture_api/capture_state.h"

namespace lumetra::ui {

inline constexpr const char* kObsOutputTitle = "Lumetra — OBS Output";
inline constexpr int kObsDefaultWidth = 640;
inline constexpr int kObsDefaultHeight = 360;

class ObsOutputWindow : public QWidget {
    Q_OBJECT
public:
    // Opens next to `owner`, sized for `frame` (640 x 360 without one), without taking the
    // focus from it.
    ObsOutputWindow(QWidget* owner, SharedFrame frame);

    // Shows a new frame; the drawable area follows its size. The same frame twice is one paint.
    void publish(const SharedFrame& frame);
    const SharedFrame& frame() const { return frame_; }

Q_SIGNALS:
    // The window is going away (its close box, or the program closing it).
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void sizeFor(int width, int height);

    SharedFrame frame_;
};

}  // namespace lumetra::ui
