#include "button.h"

#include "focusframe.h"

TButton::TButton(QWidget *parent) : TWinControl<QPushButton>(parent)
{
    // Outside a dialog Qt presses a focused button on Enter only when it is auto-default.
    setAutoDefault(true);
}

void TButton::keyPressEvent(QKeyEvent *event)
{
    if (!leaveArrowKeyToForm(event))
        TWinControl<QPushButton>::keyPressEvent(event);
}

void TButton::paintEvent(QPaintEvent *event)
{
    TWinControl<QPushButton>::paintEvent(event);
    if (hasFocus())
        drawFocusFrame(this, rect().adjusted(4, 4, -4, -4), palette().color(QPalette::ButtonText));
}
