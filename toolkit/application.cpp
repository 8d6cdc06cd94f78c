#include "application.h"

#include "accessibility.h"
#include "form.h"
#include "showmessage.h"

#include <QDir>
#include <QFontDatabase>
#include <QPointer>
#include <QResource>

#include <exception>

namespace {
QPointer<TForm> mainForm;
}

QString applicationTitle(const QString &executablePath)
{
    QString name = QDir::fromNativeSeparators(executablePath);
    name = name.mid(name.lastIndexOf(u'/') + 1);
    if (const qsizetype stop = name.indexOf(u'.'); stop >= 0)
        name.truncate(stop);
    if (name.isEmpty())
        return name;
    // The first character may be a surrogate pair; it keeps its case as a whole.
    const qsizetype first = name.at(0).isHighSurrogate() && name.size() > 1 ? 2 : 1;
    return name.left(first) + name.mid(first).toLower();
}

TPrivateArguments::TPrivateArguments(char *programName) : argv{programName, nullptr}
{
    // Each start is one test for one person: the program is never to be restored by a session
    // manager at the next login, so Qt is not to register with one.
    qunsetenv("SESSION_MANAGER");
}

TApplication::TApplication(char *programName)
    : TPrivateArguments(programName), QApplication(argc, argv)
{
    // The title must be known before the first window is created: X11 fixes the window
    // class from it then.
    setApplicationName(applicationTitle(QFile::decodeName(programName)));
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
}

QString TApplication::Title()
{
    return applicationName();
}

TForm *TApplication::MainForm()
{
    return mainForm;
}

void TApplication::formCreated(TForm *form)
{
    if (!mainForm)
        mainForm = form;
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

void TApplication::ShowException(const QString &what)
{
    ShowMessage(what, MessageKind::Error);
}
