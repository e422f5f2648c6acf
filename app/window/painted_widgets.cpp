#include "app/window/painted_widgets.h"

#include <QFocusEvent>
#include <QPainter>

namespace lumetra::ui {

FlatButton::FlatButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void FlatButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (painter_) painter_(painter, *this);
}

void FlatButton::focusInEvent(QFocusEvent* event) {
    const Qt::FocusReason reason = event->reason();
    keyboardFocus_ = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    QAbstractButton::focusInEvent(event);
}

PaintedArea::PaintedArea(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void PaintedArea::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (painter_) painter_(painter, rect());
}

}  // namespace lumetra::ui
