#pragma once

#include "colors.h"
#include "wincontrol.h"

#include <QRadioButton>

// An option button; the option buttons of one parent form a group in which at most one is
// selected. It is a tab stop only while selected, and a click anywhere on it selects it.
class TRadioButton : public TWinControl<QRadioButton>, public ArrowKeyTarget
{
    Q_OBJECT

public:
    explicit TRadioButton(QWidget *parent);

    // Qt refuses to uncheck the checked button of an exclusive group.
    void deselect();
    void setColors(TColor background, TColor text);
    // Reached so, it is selected.
    void reachedByArrowKey() override { setChecked(true); }

protected:
    bool hitButton(const QPoint &pos) const override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};
