#pragma once
// The window's custom widgets. They only turn Qt's events into calls of the toolkit-free
// logic and paint through it: a push button and an area painted by their owner, the
// gradient slider track, and the small number field.

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QWidget>
#include <functional>

#include "app/ui/canvas.h"
#include "app/ui/drawing_kit.h"
#include "app/ui/slider_table.h"
#include "app/ui/track.h"

namespace lumetra::qtshell {

// A push button painted by a function of its owner.
class FlatButton : public QAbstractButton {
    Q_OBJECT
public:
    using Painter = std::function<void(ui::Canvas&, const ui::ButtonState&)>;

    explicit FlatButton(QWidget* parent, Painter painter);
    // The focus is shown only when it came from the keyboard, as on a classic desktop.
    bool showsFocus() const { return hasFocus() && keyboardFocus_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    Painter painter_;
    bool keyboardFocus_ = false;
};

// A plain area painted by a function of its owner (the live preview).
class PaintedArea : public QWidget {
    Q_OBJECT
public:
    using Painter = std::function<void(ui::Canvas&, const ui::Rect&)>;
    PaintedArea(QWidget* parent, Painter painter);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Painter painter_;
};

// The slider track (ui::TrackInput): a rounded gradient bar with a round thumb.
class GradientTrack : public QWidget {
    Q_OBJECT
public:
    explicit GradientTrack(QWidget* parent, int minimum, int maximum);

    void setAppearance(const ui::TrackAppearance& appearance);
    int value() const { return input_.value(); }
    int minimum() const { return input_.minimum(); }
    int maximum() const { return input_.maximum(); }
    // Sets the position without telling anyone (the model already knows).
    void setValue(int value);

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
    void report(std::optional<int> changed);

    ui::TrackInput input_;
    ui::TrackAppearance appearance_;
    QElapsedTimer clock_;
};

// A small rounded number field. Enter commits the value as leaving the field does, and keeps
// the focus with the text selected; at most four characters fit (enough for -100).
class NumberField : public QLineEdit {
    Q_OBJECT
public:
    explicit NumberField(QWidget* parent);

Q_SIGNALS:
    // Enter was pressed or the field lost the focus: read text() now.
    void committed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

}  // namespace lumetra::qtshell
