#pragma once

#include <QColor>
#include <QString>
#include <Qt>

class QPalette;
class QWidget;

// The flags of a fixed dialog frame for a window of this type (Qt::Window or Qt::Dialog): a
// title bar with its system menu and the close box only, never resized. On Windows Qt gives
// every frame a sizing border without its hint for a fixed dialog frame.
Qt::WindowFlags dialogFrameFlags(Qt::WindowType type);

// Before the first show, on Windows: the window gets a dialog's extended style
// (WS_EX_DLGMODALFRAME), which Qt gives only to a dialog without a system menu, and neither it
// nor its class keeps an icon, which Qt gives them: Windows then draws no icon in its title bar.
// Nothing elsewhere.
void keepDialogFrameOnWindows(QWidget *window);

// The colour of a link the pointer is over. On Windows the system's (COLOR_HOTLIGHT): Qt's link
// colour there is none of the system's, from Qt 6.8 on it is made from the accent colour, and it
// is black where Windows has none (Wine). Elsewhere the palette's link colour.
QColor hotLightColor(const QPalette &palette);

// The program's path, once Qt has started. On Windows Qt's, from the wide module name: Windows
// gives argv[0] in the ANSI code page, which cannot hold every file name. Elsewhere argv[0].
QString programPath(const char *programName);
