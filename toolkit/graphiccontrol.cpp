#include "graphiccontrol.h"

TGraphicControl::TGraphicControl(QWidget *parent) : QWidget(parent)
{
    // Children are listed bottom to top: go just beneath the lowest windowed sibling.
    for (QObject *sibling : parent->children()) {
        auto *widget = qobject_cast<QWidget *>(sibling);
        if (widget && widget != this && !widget->isWindow() &&
            !dynamic_cast<TGraphicControl *>(widget)) {
            stackUnder(widget);
            break;
        }
    }
}
