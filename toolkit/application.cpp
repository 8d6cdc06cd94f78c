#include "application.h"

#include "accessibility.h"
#include "form.h"
#include "showmessage.h"

#include <QDir>
#include <QFontDatabase>
#include <QPointer>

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
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    // The fixed frame and the box kept above its window are X11 notions that Wayland desktops
    // honour for X clients only, so an X display (XWayland on a Wayland desktop) comes first,
    // Wayland second. A platform the user chose wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb;wayland");
#endif
}

TApplication::TApplication(char *programName)
    : TPrivateArguments(programName), QApplication(argc, argv)
{
    // The title must be known before the first window is created: X11 fixes the window
    // class from it then.
    setApplicationName(applicationTitle(QFile::decodeName(programName)));
    // Wayland docks find the icon through the installed desktop entry of this name.
    setDesktopFileName(QStringLiteral("phystest"));
    setQuitOnLastWindowClosed(false);
    for (const char *face :
         {":/fonts/LiberationSans-Regular.ttf", ":/fonts/LiberationSans-Bold.ttf"})
        QFontDatabase::addApplicationFont(QString::fromLatin1(face));
    // The layout is measured in this face; the metrics-compatible embedded one stands in.
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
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
