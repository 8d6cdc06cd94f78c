#pragma once

#include "colors.h"
#include "wincontrol.h"

#include <QWidget>

// A container filled with one colour inside a raised bevel one pixel wide; no caption.
class TPanel : public TWinControl<QWidget>
{
    Q_OBJECT

public:
    explicit TPanel(QWidget *parent);

    void setColor(TColor color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
};
