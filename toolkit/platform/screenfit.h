#pragma once

#include <QSize>

// Before the application object exists: where the platform's scale would make a window of this
// client size, in its frame, larger than the screen's available area, the largest scale that
// fits is asked for instead, down to 1. Where it fits, nothing changes.
void fitScaleToScreen(const QSize &clientSize);

// The frame, left + right and top + bottom in device pixels, that the window manager said it
// puts around a window of fixed size, where fitScaleToScreen had to ask it; on Windows the
// dialog frame Windows draws at the monitor's scale; none otherwise.
QSize windowManagerFrame();
