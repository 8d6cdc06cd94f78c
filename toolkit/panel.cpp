#include "panel.h"

#include <QPainter>

TPanel::TPanel(QWidget *parent)
    : TWinControl<QWidget>(parent), m_color(palette().color(QPalette::Button))
{
    // It paints every pixel of its rectangle, so nothing beneath it is painted where it lies.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPanel::setColor(TColor color)
{
    m_color = colorValue(color);
    update();
}

void TPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect area = rect();
    painter.fillRect(area, m_color);
    painter.setPen(colorValue(clBtnHighlight));
    painter.drawLine(area.topLeft(), area.topRight());
    painter.drawLine(area.topLeft(), area.bottomLeft());
    painter.setPen(colorValue(clBtnShadow));
    painter.drawLine(area.bottomLeft(), area.bottomRight());
    painter.drawLine(area.topRight(), area.bottomRight());
}
