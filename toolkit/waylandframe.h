#pragma once

class QWidget;

// Keeps a fixed-size top-level window alive through a maximise on a Wayland desktop with Qt
// before 6.8, and undoes the maximise; does nothing elsewhere. Qt's own frame there offers
// maximise whatever the window's flags, and Qt acknowledges the compositor's maximised state
// while it keeps the fixed size, which the compositor takes as a protocol error that ends the
// program. So the fixed size gives way for as long as the window is maximised.
void undoMaximiseOnWayland(QWidget *window);
