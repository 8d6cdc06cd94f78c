#pragma once

#include <QFont>
#include <QString>

enum class FontStyle
{
    Regular,
    Bold
};

// A font given as face and negative character height in pixels (-11 is 8 pt at 96 dpi).
// Full hinting keeps advances whole pixels, so captions measure the same on every machine.
// "MS Sans Serif", the face the layout is measured in, is the embedded "Liberation Sans" where
// the system lacks it or it cannot draw the window's letters and digits itself.
QFont screenFont(const QString &face, int height, FontStyle style = FontStyle::Regular);
