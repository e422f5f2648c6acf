#include "app/window/widgets.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>
#include <QWheelEvent>

#include "app/window/qt_canvas.h"

namespace lumetra::qtshell {

namespace {

// How far a second press may land from the first and still make a double-click.
constexpr int kDoubleClickReach = 2;

}  // namespace

FlatButton::FlatButton(QWidget* parent, Painter painter) : QAbstractButton(parent), painter_(std::move(painter)) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void FlatButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QtCanvas canvas(painter);
    painter_(canvas, {static_cast<double>(width()), static_cast<double>(height()), text().toStdString(), isEnabled(),
                      isDown(), showsFocus()});
}

void FlatButton::focusInEvent(QFocusEvent* event) {
    const Qt::FocusReason reason = event->reason();
    keyboardFocus_ = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    QAbstractButton::focusInEvent(event);
}

PaintedArea::PaintedArea(QWidget* parent, Painter painter) : QWidget(parent), painter_(std::move(painter)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PaintedArea::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QtCanvas canvas(painter);
    painter_(canvas, {0, 0, width(), height()});
}

GradientTrack::GradientTrack(QWidget* parent, int minimum, int maximum) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    input_.setRange(minimum, maximum);
    clock_.start();
}

void GradientTrack::setAppearance(const ui::TrackAppearance& appearance) {
    if (appearance == appearance_) return;
    appearance_ = appearance;
    input_.setResetValue(appearance.resetValue);
    update();
}

void GradientTrack::setValue(int value) {
    if (input_.setValue(value)) update();
}

void GradientTrack::report(std::optional<int> changed) {
    if (!changed) return;
    update();
    Q_EMIT moved(*changed);
}

void GradientTrack::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QtCanvas canvas(painter);
    ui::paintTrack(canvas, width(), height(), appearance_, input_, isEnabled(), hasFocus());
}

void GradientTrack::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    setFocus(Qt::MouseFocusReason);
    const QPoint at = event->position().toPoint();
    report(input_.press(at.x(), at.y(), width(), clock_.elapsed(), QApplication::styleHints()->mouseDoubleClickInterval(),
                        kDoubleClickReach));
}

void GradientTrack::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) return QWidget::mouseMoveEvent(event);
    const QPoint at = event->position().toPoint();
    report(input_.drag(at.x(), at.y(), width(), kDoubleClickReach));
}

void GradientTrack::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) input_.release();
}

void GradientTrack::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) report(input_.doubleClick());
}

void GradientTrack::keyPressEvent(QKeyEvent* event) {
    using Key = ui::TrackInput::Key;
    switch (event->key()) {
        case Qt::Key_Left: return report(input_.key(Key::left));
        case Qt::Key_Up: return report(input_.key(Key::up));
        case Qt::Key_Right: return report(input_.key(Key::right));
        case Qt::Key_Down: return report(input_.key(Key::down));
        case Qt::Key_PageUp: return report(input_.key(Key::pageUp));
        case Qt::Key_PageDown: return report(input_.key(Key::pageDown));
        case Qt::Key_Home: return report(input_.key(Key::home));
        case Qt::Key_End: return report(input_.key(Key::end));
        default: QWidget::keyPressEvent(event);
    }
}

void GradientTrack::wheelEvent(QWheelEvent* event) {
    report(input_.wheel(event->angleDelta().y() / 120));
    event->accept();
}

NumberField::NumberField(QWidget* parent) : QLineEdit(parent) {
    setMaxLength(4);
    setAlignment(Qt::AlignCenter);
    setFrame(false);
    setFont(qtFont(ui::FontRole::number));
    setTextMargins(0, 0, 0, 0);
    // Enabled: light text on a rounded plate; disabled: muted text on the panel itself.
    setStyleSheet(QStringLiteral("QLineEdit { background: rgb(54,50,57); color: rgb(224,224,225); border: none;"
                                 " border-radius: 3px; selection-background-color: rgb(57,124,247);"
                                 " selection-color: white; padding: 0px; }"
                                 "QLineEdit:disabled { background: rgb(38,33,41); color: rgb(166,158,174); }"));
}

void NumberField::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Q_EMIT committed();
        selectAll();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void NumberField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    Q_EMIT committed();
}

}  // namespace lumetra::qtshell
