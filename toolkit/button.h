#pragma once

#include "wincontrol.h"

#include <QPushButton>

// A push button, pressed by a click, or by Enter or Space while it has the focus. It is
// never a form's default or cancel button.
class TButton : public TWinControl<QPushButton>
{
    Q_OBJECT

public:
    explicit TButton(QWidget *parent);

protected:
    void initStyleOption(QStyleOptionButton *option) const override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};
