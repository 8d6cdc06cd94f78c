#include "colors.h"

#include <QApplication>
#include <QPalette>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

QColor colorValue(TColor color)
{
    const QPalette palette = QApplication::palette();
    switch (color) {
    case clInfoBk:
        return palette.color(QPalette::ToolTipBase);
    case clHotLight:
#ifdef Q_OS_WIN
    {
        // Qt's link colour on Windows is no system colour: from Qt 6.8 on it is made from the
        // accent colour, and is black where Windows has none (Wine).
        const COLORREF hot = GetSysColor(COLOR_HOTLIGHT);
        return QColor(GetRValue(hot), GetGValue(hot), GetBValue(hot));
    }
#else
        return palette.color(QPalette::Link);
#endif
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
    return {};
}
