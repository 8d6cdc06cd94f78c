#pragma once

class QString;
class QWidget;

// Workarounds for Qt on a Wayland desktop; each does nothing elsewhere.

// What Qt's own window frame offers in spite of a fixed frame, undone. Called before the first
// show.

// A Wayland client cannot undo a minimise that Qt's frame asked for, and its window comes back
// only when it is shown anew; so it is.
void undoMinimiseOnWayland(QWidget *window);

// Keeps a fixed-size top-level window alive through a maximise on a Wayland desktop with Qt
// before 6.8, and undoes the maximise. Qt's frame there offers maximise whatever the window's
// flags, and Qt acknowledges the compositor's maximised state while it keeps the fixed size,
// which the compositor takes as a protocol error that ends the program. So the fixed size
// gives way for as long as the window is maximised.
void undoMaximiseOnWayland(QWidget *window);

// The width a box captioned so needs for the caption to be shown whole; 0 elsewhere. Qt's own
// frame on Wayland (6.4 and 6.8 alike) places the caption as if centred in the application's
// font, draws it in a 14 px face and cuts it where its three buttons begin, 77 px from the
// right edge. Whether Qt or the compositor draws the frame is known only once the compositor
// has answered, so every box on Wayland gets the room, with a few pixels to spare; under the
// compositor's frame it is only a little wider.
int widthForCaptionOnWayland(const QString &caption);
