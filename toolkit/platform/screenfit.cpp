#include "platform/screenfit.h"

#include <QByteArray>
#include <QList>
#include <QSizeF>
#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

#ifdef Q_OS_WIN
#include <windows.h>

#include <shellscalingapi.h>
#endif

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
#include "platform/xatom.h"

#include <xcb/xcb.h>

#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>
#endif

namespace {

// As the window manager answered fitScaleToScreen.
QSize askedFrame(0, 0);

// Scales of no screen: Qt never shows a window at a scale of 0 or 1e-9, draws one of a pixel at
// a negative one, and cannot hold the pictures of one of a hundred.
constexpr double SmallestScale = 0.1;
constexpr double LargestScale = 16;
constexpr double BaseDpi = 96;

const char *refusingAs = "";

bool isScale(double scale)
{
    return scale >= SmallestScale && scale <= LargestScale; // not NaN either
}

// A setting's value given as a number, as Qt reads it; none where it is unset or empty.
std::optional<double> numberIn(const char *name)
{
    const QByteArray value = qgetenv(name).trimmed();
    if (value.isEmpty())
        return std::nullopt;
    bool given = false;
    const double number = value.toDouble(&given);
    return given ? number : std::numeric_limits<double>::quiet_NaN();
}

void sayRefused(const char *what, const QByteArray &value)
{
    std::fprintf(stderr, "%s: %s %s is no screen's scale; scale 1 is used\n", refusingAs, what,
                 value.constData());
}

// QT_SCREEN_SCALE_FACTORS: factors for the screens in order, or by name ("name=factor"), apart
// by semicolons.
QList<QByteArray> screenFactors()
{
    QList<QByteArray> factors;
    for (const QByteArray &entry : qgetenv("QT_SCREEN_SCALE_FACTORS").split(';')) {
        if (!entry.trimmed().isEmpty())
            factors << entry.mid(entry.indexOf('=') + 1).trimmed();
    }
    return factors;
}

// Device pixels kept free on each axis, when the scale is made smaller, for the rounding of
// Qt's placement.
constexpr int PlacementSlack = 4;

// The scale QT_SCALE_FACTOR asks for on top of the platform's, 1 where none is given.
double askedScale()
{
    bool given = false;
    const double asked = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&given);
    return given && asked > 0 ? asked : 1;
}

// Where the platform's scale times the asked one would make a window of this client size, in
// this frame, larger than the available area, asks for the largest scale that fits instead.
void askScaleThatFits(const QSize &clientSize, const QSize &available, const QSize &frame,
                      double platform)
{
    const auto fitting = [&](int slack) {
        return std::min(double(available.width() - frame.width() - slack) / clientSize.width(),
                        double(available.height() - frame.height() - slack) / clientSize.height());
    };
    if (platform * askedScale() <= fitting(0))
        return;
    // Qt places the window in its own units, rounded: a few pixels are kept free for that. In
    // hundredths, down.
    const double scale = std::max(1.0, std::floor(fitting(PlacementSlack) * 100) / 100);
    qputenv("QT_SCALE_FACTOR", QByteArray::number(scale / platform, 'g', 10));
}

} // namespace

QSize windowManagerFrame()
{
    return askedFrame;
}

void refuseAbsurdScales(const char *programName)
{
    refusingAs = programName;
    if (const auto scale = numberIn("QT_SCALE_FACTOR"); scale && !isScale(*scale)) {
        sayRefused("QT_SCALE_FACTOR", qgetenv("QT_SCALE_FACTOR"));
        qputenv("QT_SCALE_FACTOR", "1");
    }
    for (const QByteArray &factor : screenFactors()) {
        bool given = false;
        if (!isScale(factor.toDouble(&given)) || !given) {
            sayRefused("QT_SCREEN_SCALE_FACTORS", qgetenv("QT_SCREEN_SCALE_FACTORS"));
            qunsetenv("QT_SCREEN_SCALE_FACTORS");
            break;
        }
    }
    if (const auto dpi = numberIn("QT_FONT_DPI"); dpi && !isScale(*dpi / BaseDpi)) {
        sayRefused("QT_FONT_DPI", qgetenv("QT_FONT_DPI"));
        qputenv("QT_FONT_DPI", QByteArray::number(BaseDpi));
    }
}

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)

namespace {

// No window manager's frame is wider or higher than this: with that much room to spare the
// window fits, and the window manager is not asked, which costs a round trip at every start.
constexpr int FrameBound = 128;

// Bounds the wait for the window manager to say how wide its frame is.
constexpr auto FrameExtentsTimeout = std::chrono::milliseconds(1000);

template <class T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <class T> Reply<T> owned(T *reply)
{
    return Reply<T>(reply, &std::free);
}

std::vector<quint32> cardinals(xcb_connection_t *x, xcb_window_t window, xcb_atom_t property,
                               xcb_atom_t type = XCB_ATOM_CARDINAL)
{
    const auto reply = owned(
        xcb_get_property_reply(x, xcb_get_property(x, 0, window, property, type, 0, 64), nullptr));
    if (!reply || reply->format != 32)
        return {};
    const auto *values = static_cast<const quint32 *>(xcb_get_property_value(reply.get()));
    return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

// Xft.dpi of the X resources, as desktops set it and Qt reads it; 0 where none is set.
int xftDpi(xcb_connection_t *x, xcb_window_t root)
{
    const auto reply = owned(xcb_get_property_reply(
        x, xcb_get_property(x, 0, root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0, 16384),
        nullptr));
    if (!reply)
        return 0;
    const QByteArray resources(static_cast<const char *>(xcb_get_property_value(reply.get())),
                               xcb_get_property_value_length(reply.get()));
    for (const QByteArray &line : resources.split('\n')) {
        if (line.startsWith("Xft.dpi:"))
            return line.mid(8).trimmed().toInt();
    }
    return 0;
}

// The frame the window manager puts around a window of fixed size, left + right and top +
// bottom, as it answers for one not yet shown; none without a window manager.
QSize frameExtents(xcb_connection_t *x, const xcb_screen_t *screen)
{
    const xcb_atom_t request = atomNamed(x, "_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t extents = atomNamed(x, "_NET_FRAME_EXTENTS");
    if (request == XCB_ATOM_NONE || extents == XCB_ATOM_NONE ||
        cardinals(x, screen->root, atomNamed(x, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW)
            .empty())
        return {0, 0};
    const xcb_window_t window = xcb_generate_id(x);
    const quint32 events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(x, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK,
                      &events);
    // A window that cannot be resized has no grips in some frames: WM_NORMAL_HINTS with the
    // minimum and maximum sizes set (flags 16 and 32), both 1 x 1.
    const quint32 hints[18] = {16 | 32, 0, 0, 0, 0, 1, 1, 1, 1};
    xcb_change_property(x, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = request;
    xcb_send_event(x, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(x);

    QSize frame(0, 0);
    const auto deadline = std::chrono::steady_clock::now() + FrameExtentsTimeout;
    for (bool answered = false; !answered;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd connection{xcb_get_file_descriptor(x), POLLIN, 0};
        if (left.count() <= 0 || poll(&connection, 1, int(left.count())) <= 0)
            break;
        while (auto event = owned(xcb_poll_for_event(x))) {
            const auto *changed = reinterpret_cast<xcb_property_notify_event_t *>(event.get());
            if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY && changed->atom == extents) {
                const auto sides = cardinals(x, window, extents); // left, right, top, bottom
                if (sides.size() == 4)
                    frame = QSize(int(sides[0] + sides[1]), int(sides[2] + sides[3]));
                answered = true;
            }
        }
        if (xcb_connection_has_error(x))
            break;
    }
    xcb_destroy_window(x, window);
    xcb_flush(x);
    return frame;
}

} // namespace

void fitScaleToScreen(const QSize &clientSize)
{
    if (!qgetenv("QT_QPA_PLATFORM").startsWith("xcb") || qEnvironmentVariableIsEmpty("DISPLAY"))
        return;
    int screenNumber = 0;
    xcb_connection_t *x = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(x)) {
        xcb_disconnect(x);
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(x));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    const xcb_screen_t *screen = screens.data;

    QSize available(screen->width_in_pixels, screen->height_in_pixels);
    if (const auto area = cardinals(x, screen->root, atomNamed(x, "_NET_WORKAREA"));
        area.size() >= 4)
        available = QSize(int(area[2]), int(area[3]));
    // Qt scales by QT_SCALE_FACTOR times the screen's factor: its entry in
    // QT_SCREEN_SCALE_FACTORS, else, unless QT_ENABLE_HIGHDPI_SCALING is 0, QT_FONT_DPI or
    // Xft.dpi over 96. Only the first entry is taken for the first screen; names are not known
    // here.
    double platform = 1;
    if (const QList<QByteArray> factors = screenFactors(); !factors.isEmpty()) {
        platform = factors.first().toDouble();
    } else if (qEnvironmentVariable("QT_ENABLE_HIGHDPI_SCALING", QStringLiteral("1")).toInt() > 0) {
        int dpi = qEnvironmentVariableIntValue("QT_FONT_DPI");
        if (dpi <= 0) {
            dpi = xftDpi(x, screen->root);
            if (dpi > 0 && !isScale(dpi / BaseDpi)) {
                sayRefused("Xft.dpi", QByteArray::number(dpi));
                qputenv("QT_FONT_DPI", QByteArray::number(BaseDpi)); // before Xft.dpi for Qt
                dpi = 0;
            }
        }
        if (dpi > 0)
            platform = dpi / BaseDpi;
    }
    const QSizeF scaled = QSizeF(clientSize) * (platform * askedScale());
    if (scaled.width() + FrameBound <= available.width() &&
        scaled.height() + FrameBound <= available.height()) {
        xcb_disconnect(x);
        return;
    }
    askedFrame = frameExtents(x, screen);
    xcb_disconnect(x);
    askScaleThatFits(clientSize, available, askedFrame, platform);
}

#elif defined(Q_OS_WIN)

void fitScaleToScreen(const QSize &clientSize)
{
    // The primary monitor, where the window is centred. The manifest makes the program aware of
    // each monitor's scale from the start, so that these are its real pixels and scale.
    const HMONITOR monitor = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    UINT dpiX = 0, dpiY = 0;
    if (!GetMonitorInfoW(monitor, &info) ||
        FAILED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpiX, &dpiY)))
        return;
    // Windows draws the frame at the monitor's scale, whatever Qt's: a dialog frame with its
    // title bar, as platform/windows.cpp makes it.
    RECT outer{0, 0, 0, 0};
    if (!AdjustWindowRectExForDpi(&outer, WS_POPUP | WS_CAPTION | WS_SYSMENU, FALSE,
                                  WS_EX_DLGMODALFRAME, dpiY))
        return;
    askedFrame = QSize(int(outer.right - outer.left), int(outer.bottom - outer.top));
    const RECT &work = info.rcWork;
    // Qt scales by the monitor's DPI / 96 times QT_SCALE_FACTOR.
    askScaleThatFits(clientSize, QSize(int(work.right - work.left), int(work.bottom - work.top)),
                     askedFrame, dpiY / 96.0);
}

#else

void fitScaleToScreen(const QSize &) {}

#endif
