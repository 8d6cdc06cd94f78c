#pragma once

#include <QColor>
#include <QRect>

class QWidget;

// The dotted frame that shows which control has the keyboard focus, in a colour that stands
// out on the control's own background.
void drawFocusFrame(QWidget *control, const QRect &frame, const QColor &color);
