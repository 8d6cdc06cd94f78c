#include "edit.h"

#include <limits>

TEdit::TEdit(QWidget *parent) : TWinControl<QLineEdit>(parent)
{
    // Qt's default limit is 32767 characters.
    setMaxLength(std::numeric_limits<int>::max());
}
