#pragma once

class QWidget;

// Places a top-level widget, before its first show, centred on the primary screen with its
// frame, each coordinate put at 0 when the window is larger than the screen that way. Unless
// the window manager was asked beforehand (windowManagerFrame), the frame is known only once it
// has framed the window, so the first move that reveals it centres again. Whenever the screen's
// area changes, the window is moved as far as it must be to stay on it.
void centreOnScreen(QWidget *window);
