#pragma once

#include <QColor>

// The system colours the window is described in, read from the palette in force.
enum TColor
{
    clInfoBk,       // tooltip background
    clHotLight,     // hyperlinks and hot-tracked items
    clWindowText,   // text in windows
    clWindow,       // background of text boxes
    clWhite,        // always white
    clBtnHighlight, // the light edge of a raised 3-D frame
    clBtnShadow,    // the dark edge of a raised 3-D frame
};

QColor colorValue(TColor color);
