#include "screenfont.h"

#include <QFontDatabase>
#include <QList>
#include <QRawFont>
#include <QStringList>

namespace {

// The face the layout is measured in, and its metrics-compatible stand-in, which is embedded.
const QString measuredFace = QStringLiteral("MS Sans Serif");
const QString standIn = QStringLiteral("Liberation Sans");

// The letters and digits the window's texts are written in.
const QString alphabet =
    QStringLiteral("АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдеёжзийклмнопрстуфхцчшщъыьэюя"
                   "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");

// Whether the measured face itself draws the window's texts in this font. Where the system
// lacks the face, it is not asked for at all: a font that names a missing face has fontconfig
// match that face and build a fallback list for it, on top of the stand-in's own. Only a face
// of that name counts, not one fontconfig would put in its place; asking it which costs as
// much again. Where the system has it, what counts is its own glyphs, not its name: Windows'
// "MS Sans Serif" is a bitmap face, whose characters Qt maps only up to 255, so every Cyrillic
// letter would come from another face Qt puts in its place.
bool measuredFaceDraws(const QFont &font)
{
    static const bool measuredFacePresent =
        QFontDatabase::families().contains(measuredFace, Qt::CaseInsensitive);
    if (!measuredFacePresent)
        return false;
    const QRawFont drawn = QRawFont::fromFont(font);
    return drawn.isValid() && !drawn.glyphIndexesForString(alphabet).contains(0);
}

} // namespace

QFont screenFont(const QString &face, int height, FontStyle style)
{
    QFont font(face);
    font.setPixelSize(-height);
    font.setBold(style == FontStyle::Bold);
    font.setHintingPreference(QFont::PreferFullHinting);
    if (face == measuredFace && !measuredFaceDraws(font))
        font.setFamily(standIn);
    return font;
}
