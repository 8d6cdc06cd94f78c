#pragma once

#include <Qt>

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
