#pragma once

#include <QSize>

// Before the application object exists: a scale that no screen has, in QT_SCALE_FACTOR,
// QT_SCREEN_SCALE_FACTORS or QT_FONT_DPI (none, negative, not a number or huge), is replaced by
// scale 1, and the program's name says so in one line on standard error.
void refuseAbsurdScales(const char *programName);

// Before the application object exists: where the scale Qt would take from its settings and the
// platform's (QT_SCALE_FACTOR, QT_SCREEN_SCALE_FACTORS, QT_FONT_DPI, Xft.dpi) would make a
// window of this client size, in its frame, larger than the screen's available area, the
// largest scale that fits is asked for instead, down to 1. Where it fits, nothing changes.
void fitScaleToScreen(const QSize &clientSize);

// The frame, left + right and top + bottom in device pixels, that the window manager said it
// puts around a window of fixed size, where fitScaleToScreen had to ask it; on Windows the
// dialog frame Windows draws at the monitor's scale; none otherwise.
QSize windowManagerFrame();
