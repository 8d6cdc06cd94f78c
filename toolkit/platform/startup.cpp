#include "platform/startup.h"

#include "platform/screenfit.h"
#include "platform/x11.h"

#include <QByteArray>
#include <QDir>
#include <QLibraryInfo>
#include <QList>
#include <QSize>
#include <QString>
#include <QtGlobal>
#include <QThreadPool>

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace {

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

// A Wayland display with no Qt plugin for it (Debian 12's Qt does not bring qt6-wayland) would be
// taken for no display at all.
bool waylandDisplayWithoutQtPlugin()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    const QByteArray display = qgetenv("WAYLAND_DISPLAY");
    if (display.isEmpty())
        return false;
    const QByteArray socket =
        display.startsWith('/') ? display : qgetenv("XDG_RUNTIME_DIR") + '/' + display;
    struct stat status;
    if (stat(socket.constData(), &status) != 0 || !S_ISSOCK(status.st_mode))
        return false;
    const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                         QStringLiteral("/platforms"));
    return platforms.entryList({QStringLiteral("*qwayland*")}, QDir::Files).isEmpty();
#else
    return false;
#endif
}

// Qt waits for the work it hands a thread, and for a thread it starts to take it: a thread that
// could not be started would freeze the window at its next paint, or hold it back for good. The
// program ends instead, saying why.
void endWhereAThreadIsLost(const QString &text)
{
    if (!text.startsWith(QLatin1String("QThread::start: Thread creation error")))
        return;
    std::fprintf(stderr,
                 "%s: a thread could not be started; the limits of memory or processes are too "
                 "low for the window (%s)\n",
                 startedAs, qPrintable(text));
    std::_Exit(1);
}

void passMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    endWhereAThreadIsLost(text);
    releasedHandler(type, context, text);
}

void holdMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    endWhereAThreadIsLost(text);
    if (type == QtFatalMsg) {
        if (waylandDisplayWithoutQtPlugin())
            std::fprintf(stderr,
                         "%s: Qt's Wayland plugin is missing, which shows the window on this "
                         "Wayland display: install qt6-wayland\n",
                         startedAs);
        else
            std::fprintf(stderr,
                         "%s: no display to show the window on; start it in a desktop session, "
                         "or without one in a virtual X server: xvfb-run -a %s\n",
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
// say so; a runtime directory named but missing it would make. For that start the directory is
// not named and its temporary folder is one in which nothing can be made, so nothing is, and
// what it says about that stand-in is not passed on. Qt 6.8 looks for no such folder.
const char runtimeStandIn[] = "/dev/null/runtime-";
bool temporaryFolderSetAside = false;
std::optional<QByteArray> userTemporaryFolder;
std::optional<QByteArray> missingRuntimeDirectory;

void keepQtFromMakingARuntimeDirectory()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    struct stat folder;
    if (!runtime.isEmpty()) {
        if (stat(runtime.constData(), &folder) == 0 && S_ISDIR(folder.st_mode))
            return;
        missingRuntimeDirectory = runtime;
        qunsetenv("XDG_RUNTIME_DIR");
    }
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
    if (missingRuntimeDirectory)
        qputenv("XDG_RUNTIME_DIR", *missingRuntimeDirectory);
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
    qInstallMessageHandler(passMessage);
    for (const HeldMessage &message : std::exchange(heldMessages, {}))
        if (!aboutRuntimeStandIn(message.text))
            releasedHandler(message.type,
                            QMessageLogContext(nullptr, 0, nullptr, message.category.constData()),
                            message.text);
}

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

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
// As long as a person waits for a window.
constexpr int BusAnswerTimeoutMs = 2000;

// Whether the bus at the first of the addresses answers a client's first words in that time:
// false where it takes the connection and says nothing, true for any address but a Unix
// socket's, which is left to libdbus.
bool busAnswers(const QByteArray &addresses)
{
    const QByteArray address = addresses.split(';').first();
    if (!address.startsWith("unix:"))
        return true;
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    socklen_t length = 0;
    for (const QByteArray &pair : address.mid(5).split(',')) {
        const QByteArray value = QByteArray::fromPercentEncoding(pair.mid(pair.indexOf('=') + 1));
        const bool abstract = pair.startsWith("abstract=");
        if ((!abstract && !pair.startsWith("path=")) ||
            value.size() + 1 >= qsizetype(sizeof where.sun_path))
            continue;
        // An abstract name follows a NUL.
        std::memcpy(where.sun_path + int(abstract), value.constData(), size_t(value.size()));
        length = socklen_t(offsetof(sockaddr_un, sun_path) + int(abstract) + value.size() +
                           int(!abstract));
    }
    if (length == 0)
        return true;
    const int bus = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (bus < 0)
        return true;
    bool answered = true;
    // A NUL, then the authentication a client begins with, as the user by number.
    const QByteArray greeting =
        QByteArray(1, '\0') + "AUTH EXTERNAL " + QByteArray::number(getuid()).toHex() + "\r\n";
    if (connect(bus, reinterpret_cast<const sockaddr *>(&where), length) == 0 &&
        send(bus, greeting.constData(), size_t(greeting.size()), MSG_NOSIGNAL) == greeting.size()) {
        pollfd answer{bus, POLLIN, 0};
        answered = poll(&answer, 1, BusAnswerTimeoutMs) > 0;
    }
    close(bus);
    return answered;
}
#endif

// A session bus that takes a connection and never answers would hold Qt's accessibility bridge,
// and the window with it, for libdbus's 25 s at each of its first two calls. Such a bus is not
// named to Qt, as none is, and the program says so.
void keepOffAHungSessionBus([[maybe_unused]] const char *programName)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    if (!qEnvironmentVariableIsEmpty("AT_SPI_BUS_ADDRESS"))
        return;
    QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    if (address.isEmpty() && hasUserBus())
        address = "unix:path=" + qgetenv("XDG_RUNTIME_DIR") + "/bus";
    if (address.isEmpty() || busAnswers(address))
        return;
    std::fprintf(stderr,
                 "%s: the session bus does not answer; no screen reader can read the test\n",
                 programName);
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
#endif
}

#ifdef Q_OS_UNIX
// Free address space the window needs beyond what the program holds as it starts, with its
// threads fitted as below: a whole test took 17 MB more, and at 16 a picture was left unpainted.
constexpr rlim_t AddressSpaceNeeded = 18 * 1024 * 1024;
// Descriptors the window needs, with a reader on the accessibility bus: it came up with its
// boxes at 12.
constexpr rlim_t DescriptorsNeeded = 16;
// Fewer descriptors than this are a limit that threads are fitted to.
constexpr rlim_t DescriptorsPlenty = 256;

rlim_t addressSpaceTaken()
{
    long pages = 0;
    if (FILE *statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    return rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE));
}

// What threads reserve comes first under a limit of the address space (ulimit -v), of
// descriptors (ulimit -n) or of processes (ulimit -u): glibc gives each thread that allocates an
// arena of 64 MB and each thread a stack of 8 MB; Qt 6.4's painting starts a pooled thread, with a
// descriptor for its wakeup, for each processor. So there is one arena, stacks are of 1 MB, and
// there are two pooled threads, kept once started, so that none is started later, when the room may
// be gone.
void fitThreads()
{
#ifdef __GLIBC__
    mallopt(M_ARENA_MAX, 1);
    constexpr size_t ThreadStack = 1024 * 1024;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, ThreadStack);
    pthread_setattr_default_np(&attributes);
    pthread_attr_destroy(&attributes);
#endif
    QThreadPool::globalInstance()->setMaxThreadCount(2);
    QThreadPool::globalInstance()->setExpiryTimeout(-1);
}
#endif

// Under limits of memory or descriptors in which the window can come up, it does; under lower
// ones the program ends at once with one line, as Qt would freeze the window or GLib abort.
void fitToResourceLimits([[maybe_unused]] const char *programName)
{
#ifdef Q_OS_UNIX
    rlimit space{};
    rlimit descriptors{};
    if (getrlimit(RLIMIT_AS, &space) != 0)
        space.rlim_cur = RLIM_INFINITY;
    if (getrlimit(RLIMIT_NOFILE, &descriptors) == 0 && descriptors.rlim_cur < DescriptorsPlenty &&
        descriptors.rlim_cur < descriptors.rlim_max) {
        descriptors.rlim_cur = std::min(descriptors.rlim_max, DescriptorsPlenty);
        setrlimit(RLIMIT_NOFILE, &descriptors);
    }
    const rlim_t taken = addressSpaceTaken();
    if (space.rlim_cur != RLIM_INFINITY && space.rlim_cur < taken + AddressSpaceNeeded) {
        std::fprintf(stderr,
                     "%s: too little memory for the window: the limit is %llu MB, %llu MB are "
                     "needed (ulimit -v)\n",
                     programName, static_cast<unsigned long long>(space.rlim_cur >> 20),
                     static_cast<unsigned long long>((taken + AddressSpaceNeeded) >> 20));
        std::exit(1);
    }
    if (descriptors.rlim_cur < DescriptorsNeeded) {
        std::fprintf(stderr,
                     "%s: too few files may be open for the window: %llu, %llu are needed "
                     "(ulimit -n)\n",
                     programName, static_cast<unsigned long long>(descriptors.rlim_cur),
                     static_cast<unsigned long long>(DescriptorsNeeded));
        std::exit(1);
    }
    rlimit processes{};
    if (getrlimit(RLIMIT_NPROC, &processes) != 0)
        processes.rlim_cur = RLIM_INFINITY;
    if (space.rlim_cur != RLIM_INFINITY || descriptors.rlim_cur < DescriptorsPlenty ||
        processes.rlim_cur != RLIM_INFINITY)
        fitThreads();
#endif
}

// The fixed frame and the box kept above its window are X11 notions that Wayland desktops
// honour for X clients only, so an X display (XWayland on a Wayland desktop) comes first,
// Wayland second where there is one. A platform the user chose wins.
void choosePlatform()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM",
                qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ? "xcb" : "xcb;wayland");
#endif
}

} // namespace

void guardStartBeforeQt(const char *programName, const QSize &mainFormClientSize)
{
    openStandardStreams();
    holdPlatformMessages(programName);
    fitToResourceLimits(programName);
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
    keepOffAHungSessionBus(programName);
    choosePlatform();
    refuseAbsurdScales(programName);
    if (mainFormClientSize.isValid())
        fitScaleToScreen(mainFormClientSize);
}

void guardStartAfterQt()
{
    releasePlatformMessages();
    closeWindowsDestroyedByOtherClients();
}
