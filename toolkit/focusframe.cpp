/*
 * Draws a dotted one-pixel rectangle on a control, from within its paint event.
 */
#include "focusframe.h"

#include <QPainter>
#include <QWidget>

void drawFocusFrame(QWidget *control, const QRect &frame, const QColor &color)
{
    QPainter painter(control);
    painter.setPen(QPen(color, 1, Qt::DotLine));
    // An outline covers one pixel more than the size given, so a frame 20 wide is drawn as 19.
    painter.drawRect(frame.adjusted(0, 0, -1, -1));
}
