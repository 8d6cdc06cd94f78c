#include "application.h"

#include "accessibility.h"
#include "screenfit.h"
#include "showmessage.h"

#include <QAbstractNativeEventFilter>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLocale>
#include <QResource>
#include <QTranslator>
#include <QWidget>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <utility>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
QString programTitle;

// Before Qt starts: a closed standard stream would be taken by the next file opened, the display
// connection say, and a warning would be written into it; a gone reader of standard error would end
// the program at the first warning.
void openStandardStreams()
{
#ifdef Q_OS_UNIX
    for (int fd = 0; fd <= 2; ++fd)
        if (fcntl(fd, F_GETFD) == -1)
            open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY); // the lowest free one: fd
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

// Until the platform is up, Qt's messages are held back: when no display can be reached,
// its warnings and its fatal error, which would dump core, give way to one line saying what
// to do.
struct HeldMessage
{
    QtMsgType type;
    QByteArray category;
    QString text;
};
QList<HeldMessage> heldMessages;
QtMessageHandler releasedHandler;
const char *startedAs;

void holdMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr,
                     "%s: no display to show the window on; start it in a desktop session, or "
                     "without one in a virtual X server: xvfb-run -a %s\n",
                     startedAs, startedAs);
        std::_Exit(1);
    }
    heldMessages.append({type, context.category, text});
}

void holdPlatformMessages(const char *programName)
{
    startedAs = programName;
    releasedHandler = qInstallMessageHandler(holdMessage);
}

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN) && QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
// Qt 6.4 looks in the session's runtime directory as it starts, only to see whether it runs in a
// Flatpak. Without one, outside a login session, it would make /tmp/runtime-USER in its stead and
// say so. For that start its temporary folder is one in which nothing can be made, so nothing
// is, and what it says about that stand-in is not passed on. Qt 6.8 looks for no such folder.
const char runtimeStandIn[] = "/dev/null/runtime-";
bool temporaryFolderSetAside = false;
std::optional<QByteArray> userTemporaryFolder;

void keepQtFromMakingARuntimeDirectory()
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    temporaryFolderSetAside = true;
    if (qEnvironmentVariableIsSet("TMPDIR"))
        userTemporaryFolder = qgetenv("TMPDIR");
    qputenv("TMPDIR", "/dev/null");
}

void restoreTemporaryFolder()
{
    if (!temporaryFolderSetAside)
        return;
    if (userTemporaryFolder)
        qputenv("TMPDIR", *userTemporaryFolder);
    else
        qunsetenv("TMPDIR");
}

bool aboutRuntimeStandIn(const QString &text)
{
    return temporaryFolderSetAside && text.contains(QLatin1String(runtimeStandIn));
}
#else
void keepQtFromMakingARuntimeDirectory() {}
void restoreTemporaryFolder() {}
bool aboutRuntimeStandIn(const QString &)
{
    return false;
}
#endif

void releasePlatformMessages()
{
    restoreTemporaryFolder();
    qInstallMessageHandler(releasedHandler);
    for (const HeldMessage &message : std::exchange(heldMessages, {}))
        if (!aboutRuntimeStandIn(message.text))
            releasedHandler(message.type,
                            QMessageLogContext(nullptr, 0, nullptr, message.category.constData()),
                            message.text);
}

// Another X client may destroy a window of ours, and Qt would go on as if it were there: it
// is taken as a close request, so the main form's ends the program and a box's dismisses it.
class DestroyedWindowCloser : public QAbstractNativeEventFilter
{
public:
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        // An X DestroyNotify has the response type 17 and the destroyed window at byte 8.
        constexpr unsigned char destroyNotify = 17;
        const auto *event = static_cast<const unsigned char *>(message);
        if (eventType != "xcb_generic_event_t" || (event[0] & 0x7f) != destroyNotify)
            return false;
        quint32 window;
        std::memcpy(&window, event + 8, sizeof window);
        // When Qt destroys a window itself, the widget has let go of it before the notice
        // comes, so none is found.
        if (QWidget *widget = QWidget::find(window); widget && widget->isWindow())
            QMetaObject::invokeMethod(widget, &QWidget::close, Qt::QueuedConnection);
        return false;
    }
};
DestroyedWindowCloser destroyedWindowCloser;

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
// The user's bus where libdbus looks when no session bus is named: a socket of ours in the
// runtime folder.
bool hasUserBus()
{
    const QByteArray folder = qgetenv("XDG_RUNTIME_DIR");
    struct stat bus;
    return !folder.isEmpty() && stat((folder + "/bus").constData(), &bus) == 0 &&
           S_ISSOCK(bus.st_mode) && bus.st_uid == getuid();
}
#endif

// Without a session bus libdbus would start one for Qt's accessibility bridge, through
// dbus-launch on X: a daemon that outlives the program and writes into the home folder. The
// bridge is given an address that leads nowhere instead. A reader is reached through the
// session bus only: Qt's bridge (6.4 to 6.8) signals a bus found on the X root window, or named
// in AT_SPI_BUS_ADDRESS, before it listens for the signal.
void keepFromStartingSessionBus()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") ||
        !qEnvironmentVariableIsEmpty("AT_SPI_BUS_ADDRESS") ||
        qEnvironmentVariableIsEmpty("DISPLAY") || hasUserBus())
        return;
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
#endif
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

TPrivateArguments::TPrivateArguments(char *programName, const QSize &mainFormClientSize)
    : argv{programName, nullptr}
{
    openStandardStreams();
    holdPlatformMessages(programName);
    // Each start is one test for one person: the program is never to be restored by a session
    // manager at the next login, so Qt is not to register with one.
    qunsetenv("SESSION_MANAGER");

    // Qt's font database has fontconfig open a probe and the names of the faces added from
    // memory (":/non-existent", ":qmemoryfonts/0") as paths relative to the current directory,
    // where anyone who can write there could plant a FIFO that hangs the start. The program opens
    // nothing of its folder, so it works from one that only root writes.
    QDir::setCurrent(QDir::rootPath());
    // The program uses no desktop portal; Qt is not to ask one, nor start one by asking.
    qputenv("QT_NO_XDG_DESKTOP_PORTAL", "1");
    keepQtFromMakingARuntimeDirectory();
    keepFromStartingSessionBus();

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    // The fixed frame and the box kept above its window are X11 notions that Wayland desktops
    // honour for X clients only, so an X display (XWayland on a Wayland desktop) comes first,
    // Wayland second where there is one. A platform the user chose wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM",
                qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ? "xcb" : "xcb;wayland");
#endif
    if (mainFormClientSize.isValid())
        fitScaleToScreen(mainFormClientSize);
}

TApplication::TApplication(char *programName, const QSize &mainFormClientSize)
    : TPrivateArguments(programName, mainFormClientSize), QApplication(argc, argv)
{
    releasePlatformMessages();
    installNativeEventFilter(&destroyedWindowCloser);
    // The title must be known before the first window is created: X11 fixes the window
    // class from it then. Qt puts the file name in place of an empty one, which the class
    // needs, but the box captions are to be empty then.
#ifdef Q_OS_WIN
    // Windows gives argv[0] in the ANSI code page, which cannot hold every file name; Qt takes
    // the program's path from the wide module name.
    programTitle = applicationTitle(applicationFilePath());
#else
    programTitle = applicationTitle(QFile::decodeName(programName));
#endif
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
