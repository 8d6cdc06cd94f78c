/*
 * Watches the X server's property notices for one window and, when its state list comes to hold
 * the shaded atom, asks the window manager to take it out. The entry point attaches a filter
 * object to the window; the filter sees the application's native events, picks out that window's
 * state changes, reads the list back from the server and sends the request. A granted request
 * changes the property again, and that second notice finds no shade, so the exchange ends there.
 */
#include "x11frame.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QObject>
#include <QWidget>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

// Waits for the server's answer; the atom is created if no client has named it yet, and a failed
// request gives XCB_ATOM_NONE.
xcb_atom_t atomNamed(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, false, std::strlen(name), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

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
        // The filter is application-wide, so notices for other windows arrive too and have to be
        // sorted out by window id.
        qApp->installNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        // The top bit marks events sent by another client, so it is masked off: 156 and 28 both
        // count as a property notice.
        if (eventType != "xcb_generic_event_t" ||
            (event->response_type & ~0x80) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto *change = static_cast<const xcb_property_notify_event_t *>(message);
        // The window's id is read only while it has one, so a notice never makes it.
        if (change->atom == m_state && m_window->testAttribute(Qt::WA_WState_Created) &&
            change->window == xcb_window_t(m_window->winId()) && isShaded(change->window))
            unshade(change->window);
        // Qt must still handle the event itself, so it is never consumed.
        return false;
    }

private:
    // The notice names only the property, so its value is fetched here. The length comes in bytes:
    // 12 bytes are 3 atoms. No reply counts as not shaded.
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
        // Window managers listen on the root window with these masks, so the request goes there
        // and names its target in the window field.
        xcb_send_event(m_connection, false, root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&request));
        // xcb buffers requests; without the flush this one could wait until something else is
        // sent.
        xcb_flush(m_connection);
    }

    QWidget *m_window;
    xcb_connection_t *m_connection;
    xcb_atom_t m_state;
    xcb_atom_t m_shaded;
};

} // namespace

void undoShadeOnX11(QWidget *window)
{
    // The offscreen platform offers the interface without a connection.
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // The window, as QObject parent, deletes the filter object.
    if (x11 && x11->connection())
        new ShadeUndoer(window, x11->connection());
}
#else
// Keeps callers linking where Qt is built without xcb.
void undoShadeOnX11(QWidget *) {}
#endif
