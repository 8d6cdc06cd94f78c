/*
 * Turns the toolkit's colour names into colours of the application's palette. The palette is
 * fetched at each call, so a change of theme shows at the next one.
 */
#include "colors.h"

#include "platform/windows.h"

#include <QApplication>
#include <QPalette>

QColor colorValue(TColor color)
{
    const QPalette palette = QApplication::palette();
    switch (color) {
    case clInfoBk:
        return palette.color(QPalette::ToolTipBase);
    case clHotLight:
        return hotLightColor(palette);
    case clWindowText:
        return palette.color(QPalette::WindowText);
    case clWindow:
        return palette.color(QPalette::Base);
    case clWhite:
        return Qt::white;
    case clBtnHighlight:
        return palette.color(QPalette::Light);
    case clBtnShadow:
        return palette.color(QPalette::Dark);
    }
    // A value outside the list gives an invalid colour.
    return {};
}
