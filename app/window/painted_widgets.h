#pragma once
// Widgets whose look is drawn by their owner: the window decides how each of its buttons,
// and its preview, looks from its own state, so these widgets only hand over a painter.

#include <QAbstractButton>
#include <QWidget>
#include <functional>

namespace lumetra::ui {

// A push button painted by a function of the window's.
class FlatButton : public QAbstractButton {
    Q_OBJECT
public:
    using Painter = std::function<void(QPainter&, const FlatButton&)>;

    explicit FlatButton(QWidget* parent = nullptr);
    void setPainter(Painter painter) { painter_ = std::move(painter); }

    // The focus is shown only when it came from the keyboard, as on a classic desktop.
    bool showsFocus() const { return hasFocus() && keyboardFocus_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    Painter painter_;
    bool keyboardFocus_ = false;
};

// A plain area painted by a function of the window's (the live preview).
class PaintedArea : public QWidget {
    Q_OBJECT
public:
    using Painter = std::function<void(QPainter&, const QRect&)>;

    explicit PaintedArea(QWidget* parent = nullptr);
    void setPainter(Painter painter) { painter_ = std::move(painter); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Painter painter_;
};

}  // namespace lumetra::ui
