/*
 * An option button whose focus policy follows its checked state, so that Tab reaches the selected
 * one only. Colours go through the palette, and arrow keys are offered to the form before Qt
 * handles them.
 */
#include "radiobutton.h"

#include "focusframe.h"

TRadioButton::TRadioButton(QWidget *parent) : TWinControl<QRadioButton>(parent)
{
    setFocusPolicy(Qt::ClickFocus);
    connect(this, &QAbstractButton::toggled, this,
            [this](bool checked) { setFocusPolicy(checked ? Qt::StrongFocus : Qt::ClickFocus); });
}

void TRadioButton::deselect()
{
    // An exclusive group keeps its checked button checked, so the button leaves the group's rule
    // while it is unchecked and then returns to it.
    setAutoExclusive(false);
    setChecked(false);
    setAutoExclusive(true);
}

void TRadioButton::setColors(TColor background, TColor text)
{
    QPalette colors = palette();
    colors.setColor(QPalette::Button, colorValue(background));
    colors.setColor(QPalette::WindowText, colorValue(text));
    setPalette(colors);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
}

bool TRadioButton::hitButton(const QPoint &pos) const
{
    // The whole rectangle counts, the empty room beside the caption too.
    return rect().contains(pos);
}

void TRadioButton::keyPressEvent(QKeyEvent *event)
{
    if (!leaveArrowKeyToForm(event))
        TWinControl<QRadioButton>::keyPressEvent(event);
}

void TRadioButton::paintEvent(QPaintEvent *event)
{
    TWinControl<QRadioButton>::paintEvent(event);
    if (hasFocus())
        drawFocusFrame(this, rect(), palette().color(QPalette::WindowText));
}
