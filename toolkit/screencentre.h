#pragma once

class QWidget;

// Places a top-level widget, before its first show, centred on the primary screen with its
// frame, each coordinate put at 0 when the window is larger than the screen that way. Unless
// the window manager was asked beforehand (windowManagerFrame), the frame is known only once it
// has framed the window, so the first move that reveals it centres again.
void centreOnScreen(QWidget *window);
