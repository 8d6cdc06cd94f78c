#include "screenfont.h"

#include <QFontDatabase>
#include <QStringList>

namespace {

// The face the layout is measured in, and its metrics-compatible stand-in, which is embedded.
const QString measuredFace = QStringLiteral("MS Sans Serif");
const QString standIn = QStringLiteral("Liberation Sans");

// Where the system lacks the face, the stand-in is asked for by name: a font that names a
// missing face has fontconfig match that face and build a fallback list for it, on top of
// the stand-in's own. Only a face of that name counts, not one fontconfig would put in its
// place; asking it which costs as much again.
QString presentFace(const QString &face)
{
    static const bool measuredFacePresent =
        QFontDatabase::families().contains(measuredFace, Qt::CaseInsensitive);
    return face == measuredFace && !measuredFacePresent ? standIn : face;
}

} // namespace

QFont screenFont(const QString &face, int height, FontStyle style)
{
    QFont font(presentFace(face));
    font.setPixelSize(-height);
    font.setBold(style == FontStyle::Bold);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}
