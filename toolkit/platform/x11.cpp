#include "platform/x11.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QObject>
#include <QWidget>

#if QT_CONFIG(xcb)
#include "platform/xatom.h"

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

// The X connection Qt's platform holds; null on another platform, and on the offscreen one,
// which offers the interface without a connection.
xcb_connection_t *qtConnection()
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// Whether what Qt hands a native event filter is an X event of this kind, sent by the server
// or by another client.
bool isXEvent(const QByteArray &type, void *message, uint8_t kind)
{
    return type == "xcb_generic_event_t" &&
           (static_cast<const xcb_generic_event_t *>(message)->response_type & ~0x80) == kind;
}

// Another X client may destroy a window of ours, and Qt would go on as if it were there: it
// is taken as a close request, so the main form's ends the program and a box's dismisses it.
class DestroyedWindowCloser : public QAbstractNativeEventFilter
{
public:
    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        if (!isXEvent(type, message, XCB_DESTROY_NOTIFY))
            return false;
        const auto *destroyed = static_cast<const xcb_destroy_notify_event_t *>(message);
        // When Qt destroys a window itself, the widget has let go of it before the notice
        // comes, so none is found.
        if (QWidget *widget = QWidget::find(destroyed->window); widget && widget->isWindow())
            QMetaObject::invokeMethod(widget, &QWidget::close, Qt::QueuedConnection);
        return false;
    }
};

// Lives as long as its window; each change of the window's state is read, and a shade in it
// asked away from the window manager as a pager would.
class ShadeUndoer : public QObject, public QAbstractNativeEventFilter
{
public:
    ShadeUndoer(QWidget *window, xcb_connection_t *connection)
        : QObject(window), m_window(window), m_connection(connection),
          m_state(atomNamed(connection, "_NET_WM_STATE")),
          m_shaded(atomNamed(connection, "_NET_WM_STATE_SHADED"))
    {
        qApp->installNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        if (!isXEvent(type, message, XCB_PROPERTY_NOTIFY))
            return false;
        const auto *change = static_cast<const xcb_property_notify_event_t *>(message);
        // The window's id is read only while it has one, so a notice never makes it.
        if (change->atom == m_state && m_window->testAttribute(Qt::WA_WState_Created) &&
            change->window == xcb_window_t(m_window->winId()) && isShaded(change->window))
            unshade(change->window);
        return false;
    }

private:
    bool isShaded(xcb_window_t window) const
    {
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            m_connection,
            xcb_get_property(m_connection, false, window, m_state, XCB_ATOM_ATOM, 0, 64), nullptr);
        bool shaded = false;
        if (reply) {
            const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
            const int count = xcb_get_property_value_length(reply) / int(sizeof(xcb_atom_t));
            for (int i = 0; i < count; ++i)
                shaded = shaded || atoms[i] == m_shaded;
        }
        std::free(reply);
        return shaded;
    }

    void unshade(xcb_window_t window) const
    {
        constexpr quint32 remove = 0;
        constexpr quint32 fromApplication = 1;
        xcb_client_message_event_t request{};
        request.response_type = XCB_CLIENT_MESSAGE;
        request.format = 32;
        request.window = window;
        request.type = m_state;
        request.data.data32[0] = remove;
        request.data.data32[1] = m_shaded;
        request.data.data32[3] = fromApplication;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        xcb_send_event(m_connection, false, root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&request));
        xcb_flush(m_connection);
    }

    QWidget *m_window;
    xcb_connection_t *m_connection;
    xcb_atom_t m_state;
    xcb_atom_t m_shaded;
};

} // namespace

void closeWindowsDestroyedByOtherClients()
{
    static DestroyedWindowCloser closer;
    qApp->installNativeEventFilter(&closer);
}

void undoShadeOnX11(QWidget *window)
{
    if (xcb_connection_t *connection = qtConnection())
        new ShadeUndoer(window, connection);
}

void dropSubstitutedTitleOnX11(QWidget *window)
{
    xcb_connection_t *connection = qtConnection();
    if (!connection)
        return;
    const xcb_atom_t name = atomNamed(connection, "_NET_WM_NAME");
    if (name == XCB_ATOM_NONE)
        return;
    xcb_delete_property(connection, xcb_window_t(window->winId()), name);
    xcb_flush(connection);
}
#else
void closeWindowsDestroyedByOtherClients() {}
void undoShadeOnX11(QWidget *) {}
void dropSubstitutedTitleOnX11(QWidget *) {}
#endif
