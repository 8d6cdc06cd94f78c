#pragma once

class QWidget;

// What Qt's own window frame on a Wayland desktop offers in spite of a fixed frame, undone;
// both do nothing elsewhere. Called before the first show.

// A Wayland client cannot undo a minimise that Qt's frame asked for, and its window comes back
// only when it is shown anew; so it is.
void undoMinimiseOnWayland(QWidget *window);

// Keeps a fixed-size top-level window alive through a maximise on a Wayland desktop with Qt
// before 6.8, and undoes the maximise. Qt's frame there offers maximise whatever the window's
// flags, and Qt acknowledges the compositor's maximised state while it keeps the fixed size,
// which the compositor takes as a protocol error that ends the program. So the fixed size
// gives way for as long as the window is maximised.
void undoMaximiseOnWayland(QWidget *window);
