#include "button.h"

#include "focusframe.h"

#include <QStyleOptionButton>

TButton::TButton(QWidget *parent) : TWinControl<QPushButton>(parent)
{
    // Outside a dialog Qt presses a focused button on Enter only when it is auto-default.
    setAutoDefault(true);
    // See mouseReleaseEvent; the handler runs after this, with updates on.
    connect(this, &QAbstractButton::released, this, [this] { setUpdatesEnabled(true); });
}

void TButton::keyPressEvent(QKeyEvent *event)
{
    if (!leaveArrowKeyToForm(event))
        TWinControl<QPushButton>::keyPressEvent(event);
}

// Qt repaints a clicked button at once, before it emits released and clicked. A handler may
// hide the button (a next button's does), and then that paint is wasted: the button is left
// to the repaint of all that the click changes.
void TButton::mouseReleaseEvent(QMouseEvent *event)
{
    setUpdatesEnabled(false);
    TWinControl<QPushButton>::mouseReleaseEvent(event);
    setUpdatesEnabled(true);
}

// Qt's style keeps a drawn bevel by the identity of the palette it was drawn with, and each
// widget has a palette of its own even where the colours are its container's. Drawn with the
// container's when they are the same, alike buttons share the bevel, and a next button shown
// for the first time finds it drawn.
void TButton::initStyleOption(QStyleOptionButton *option) const
{
    TWinControl<QPushButton>::initStyleOption(option);
    if (parentWidget() && option->palette == parentWidget()->palette())
        option->palette = parentWidget()->palette();
}

void TButton::paintEvent(QPaintEvent *event)
{
    TWinControl<QPushButton>::paintEvent(event);
    if (hasFocus())
        drawFocusFrame(this, rect().adjusted(4, 4, -4, -4), palette().color(QPalette::ButtonText));
}
