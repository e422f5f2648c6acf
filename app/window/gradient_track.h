#pragma once
// The window's slider track: a rounded gradient bar with a round thumb. A click jumps the
// thumb to the pointer and a drag follows it; a double-click sets the reset value (also when
// the second click comes as a plain press, through the remembered first click); arrows,
// Page Up/Down, Home/End and the wheel step as a standard slider does.

#include <QElapsedTimer>
#include <QPoint>
#include <QWidget>

#include "app/ui/slider_table.h"

namespace lumetra::ui {

class GradientTrack : public QWidget {
    Q_OBJECT
public:
    explicit GradientTrack(QWidget* parent = nullptr);

    void setRange(int minimum, int maximum);
    void setPageStep(int step) { pageStep_ = step; }
    void setAppearance(const TrackAppearance& appearance);
    int value() const { return value_; }
    int minimum() const { return minimum_; }
    int maximum() const { return maximum_; }
    // Sets the position without telling anyone (the model already knows).
    void setValue(int value);

    // The thumb diameter and track thickness, in device-independent pixels.
    static constexpr int kThumb = 18;
    static constexpr int kTrack = 5;

    // The position a press at x gives, for a track of this width.
    static int positionAt(int x, int width, int minimum, int maximum);

Q_SIGNALS:
    // The user moved the thumb.
    void moved(int value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void change(int value);
    void dragTo(int x);
    bool nearLastClick(const QPoint& point) const;

    int minimum_ = 0;
    int maximum_ = 100;
    int value_ = 0;
    int pageStep_ = 10;
    TrackAppearance appearance_;
    bool dragging_ = false;
    QElapsedTimer lastClick_;  // invalid: no first click remembered
    QPoint lastClickAt_;
};

}  // namespace lumetra::ui
