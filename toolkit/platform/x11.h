#pragma once

class QWidget;

// Workarounds for Qt on an X display; each does nothing elsewhere.

// Another X client may destroy a window of ours, which Qt does not notice: it is taken as a
// close request then. Once the application object exists.
void closeWindowsDestroyedByOtherClients();

// Undoes a shade ("roll-up") of a top-level window on X11, as a minimise is undone: window
// managers that roll a window up into its title bar say so only in its _NET_WM_STATE, which Qt
// does not read as a window state. Called before the first show.
void undoShadeOnX11(QWidget *window);

// Qt names a shown window with an empty title after the program instead, in the property
// window managers read first (_NET_WM_NAME); that property is dropped, so that they read the
// plain title, which Qt leaves empty.
void dropSubstitutedTitleOnX11(QWidget *window);
