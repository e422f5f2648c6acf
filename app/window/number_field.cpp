#include "app/window/number_field.h"

#include <QKeyEvent>

#include "app/window/drawing_kit.h"

namespace lumetra::ui {

NumberField::NumberField(QWidget* parent) : QLineEdit(parent) {
    setMaxLength(4);
    setAlignment(Qt::AlignCenter);
    setFrame(false);
    setFont(fonts().number);
    setTextMargins(0, 0, 0, 0);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    applyColors();
}

void NumberField::applyColors() {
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

}  // namespace lumetra::ui
