#include "screenfont.h"

QFont screenFont(const QString &face, int height, FontStyle style)
{
    QFont font(face);
    font.setPixelSize(-height);
    font.setBold(style == FontStyle::Bold);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}
