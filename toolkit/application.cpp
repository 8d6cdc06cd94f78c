#include "application.h"

#include "accessibility.h"
#include "platform/startup.h"
#include "platform/windows.h"
#include "showmessage.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QLocale>
#include <QResource>
#include <QTranslator>

#include <exception>

namespace {

QString programTitle;

// The guards against the platform are taken before Qt starts, as it is given its arguments.
int &guardedStart(int &argc, char *programName, const QSize &mainFormClientSize)
{
    guardStartBeforeQt(programName, mainFormClientSize);
    return argc;
}

} // namespace

QString applicationTitle(const QString &executablePath)
{
    // The file name up to its first full stop.
    const QString name = QFileInfo(executablePath).baseName();
    if (name.isEmpty())
        return name;
    // The first character may be a surrogate pair; it keeps its case as a whole.
    const qsizetype first = name.at(0).isHighSurrogate() && name.size() > 1 ? 2 : 1;
    return name.left(first) + name.mid(first).toLower();
}

TApplication::TApplication(char *programName, const QSize &mainFormClientSize)
    : PrivateArguments(programName),
      QApplication(guardedStart(argc, programName, mainFormClientSize), argv)
{
    guardStartAfterQt();
    // The title must be known before the first window is created: X11 fixes the window
    // class from it then. Qt puts the file name in place of an empty one, which the class
    // needs, but the box captions are to be empty then.
    programTitle = applicationTitle(programPath(programName));
    setApplicationName(programTitle);
    setMessageBoxCaption(programTitle);
    // Wayland docks find the icon through the installed desktop entry of this name, which is
    // the package's AppStream component id.
    setDesktopFileName(QStringLiteral("invalid.phystest.phystest"));
    setQuitOnLastWindowClosed(false);
    // The faces are stored uncompressed and handed over where they lie in the program's
    // image: no copy on the heap, and FreeType reads them from there, not again by name.
    for (const char *face :
         {":/fonts/LiberationSans-Regular.ttf", ":/fonts/LiberationSans-Bold.ttf"}) {
        const QResource resource(QString::fromLatin1(face));
        Q_ASSERT(resource.compressionAlgorithm() == QResource::NoCompression);
        QFontDatabase::addApplicationFontFromData(QByteArray::fromRawData(
            reinterpret_cast<const char *>(resource.data()), qsizetype(resource.size())));
    }
    installAccessibility();
    // The standard menus of the text fields follow the desktop's language; the window's own
    // texts are fixed and never translated.
    auto *translator = new QTranslator(this);
    if (translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QStringLiteral(":/translations")))
        installTranslator(translator);
}

QString TApplication::title()
{
    return programTitle;
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        reportHandlerException(std::current_exception());
    }
    return false;
}
