#pragma once

#include "wincontrol.h"

#include <QLineEdit>

class QAccessibleInterface;

// A one-line text field without a length limit. A line break that comes in, by a paste, a
// drop or an input method, becomes a blank.
class TEdit : public TWinControl<QLineEdit>
{
    Q_OBJECT

public:
    explicit TEdit(QWidget *parent);

    // Where the character at offset is drawn, in the field's coordinates.
    QRect characterRect(int offset) const;
};

// The field as readers see it: its interface, made when Qt asks for one.
QAccessibleInterface *accessibleOf(TEdit *edit);
