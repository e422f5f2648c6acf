#pragma once
// A small rounded number field. Enter commits the value as leaving the field does, and keeps
// the focus with the text selected; at most four characters fit (enough for -100).

#include <QLineEdit>

namespace lumetra::ui {

class NumberField : public QLineEdit {
    Q_OBJECT
public:
    explicit NumberField(QWidget* parent = nullptr);

Q_SIGNALS:
    // Enter was pressed or the field lost the focus: read text() now.
    void committed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void applyColors();
};

}  // namespace lumetra::ui
