#pragma once

class QWidget;

// Undoes a shade ("roll-up") of a top-level window on X11, as a minimise is undone: window
// managers that roll a window up into its title bar say so only in its _NET_WM_STATE, which Qt
// does not read as a window state. Does nothing elsewhere. Called before the first show.
void undoShadeOnX11(QWidget *window);
