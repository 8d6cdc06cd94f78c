#pragma once

#include "wincontrol.h"

#include <QLineEdit>

// A one-line text field without a length limit; Tab into it selects its whole text.
class TEdit : public TWinControl<QLineEdit>
{
    Q_OBJECT

public:
    explicit TEdit(QWidget *parent);
};
