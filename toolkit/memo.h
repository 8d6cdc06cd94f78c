#pragma once

#include "wincontrol.h"

#include <QPlainTextEdit>

// A multi-line text box: words wrap at its width, no scroll bars, Tab leaves it.
class TMemo : public TWinControl<QPlainTextEdit>
{
    Q_OBJECT

public:
    explicit TMemo(QWidget *parent);
};
