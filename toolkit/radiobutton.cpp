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
    setAutoExclusive(false);
    setChecked(false);
    setAutoExclusive(true);
}

void TRadioButton::setColors(const QColor &background, const QColor &text)
{
    QPalette colors = palette();
    colors.setColor(QPalette::Button, background);
    colors.setColor(QPalette::WindowText, text);
    setPalette(colors);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
}

bool TRadioButton::hitButton(const QPoint &pos) const
{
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
