#include "button.h"

TButton::TButton(QWidget *parent) : TWinControl<QPushButton>(parent)
{
    // Outside a dialog Qt presses a focused button on Enter only when it is auto-default.
    setAutoDefault(true);
}
