#pragma once
// The OBS output window: a top-level window titled "Lumetra — OBS Output" whose drawable
// area is exactly the graded frame's size and shows nothing but the frame (ui::ObsOutputFrame
// decides both). OBS picks it up with its window capture (Xcomposite on X11, PipeWire on
// Wayland) by title.

#include <QWidget>

#include "app/ui/obs_output.h"

namespace lumetra::qtshell {

class ObsOutputWindow : public QWidget {
    Q_OBJECT
public:
    // Opens beside `owner`, sized for `frame` (640 x 360 without one), without taking the
    // focus from it.
    ObsOutputWindow(QWidget* owner, SharedFrame frame);

    // Shows a new frame; the drawable area follows its size. The same frame twice is one paint.
    void publish(const SharedFrame& frame);
    const SharedFrame& frame() const { return shown_.frame(); }

Q_SIGNALS:
    // The window is going away (its close box, or the program closing it).
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    ui::ObsOutputFrame shown_;
};

}  // namespace lumetra::qtshell
