#include "platform/wayland.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <utility>

namespace {

// Clear room between a box's caption and where Qt's frame on Wayland cuts it.
constexpr int CaptionSpare = 8;

bool onWayland()
{
    return QGuiApplication::platformName() == QLatin1String("wayland");
}

// The window's handle on a Wayland desktop, made ahead of the show so that its state can be
// watched from the start; null elsewhere.
QWindow *waylandHandle(QWidget *window)
{
    if (!onWayland())
        return nullptr;
    window->winId();
    return window->windowHandle();
}

class MaximiseUndo : public QObject
{
public:
    MaximiseUndo(QWidget *window, QWindow *handle) : QObject(window), m_window(window)
    {
        connect(handle, &QWindow::windowStateChanged, this, &MaximiseUndo::stateChanged);
        window->installEventFilter(this);
    }

private:
    // Emitted at the frame's request too, before the compositor's configure comes with the
    // maximised size, so that the size is let go in time for it.
    void stateChanged(Qt::WindowState state)
    {
        if (state != Qt::WindowMaximized)
            return;
        if (!m_fixedSize.isValid()) {
            m_fixedSize = m_window->size();
            m_window->setMinimumSize(0, 0);
            m_window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        }
        // Qt asks the compositor to leave the maximised state only once it has applied it;
        // before that, this changes nothing, and the configure maximises the window anew.
        QTimer::singleShot(0, this, [this] {
            QWindow *handle = m_window->windowHandle();
            handle->setWindowStates(handle->windowStates() & ~Qt::WindowMaximized);
        });
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        // Back at its size at the compositor's word: the size is fixed again.
        if (event->type() == QEvent::Resize && m_fixedSize.isValid() &&
            m_window->size() == m_fixedSize &&
            !(m_window->windowHandle()->windowStates() & Qt::WindowMaximized))
            m_window->setFixedSize(std::exchange(m_fixedSize, QSize()));
        return false;
    }

    QWidget *m_window;
    QSize m_fixedSize;
};

} // namespace

void undoMinimiseOnWayland(QWidget *window)
{
    if (QWindow *handle = waylandHandle(window))
        QObject::connect(handle, &QWindow::windowStateChanged, window,
                         [window](Qt::WindowState state) {
                             if (state == Qt::WindowMinimized)
                                 QTimer::singleShot(0, window, [window] {
                                     window->hide();
                                     window->show();
                                 });
                         });
}

void undoMaximiseOnWayland([[maybe_unused]] QWidget *window)
{
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    if (QWindow *handle = waylandHandle(window))
        new MaximiseUndo(window, handle);
#endif
}

int widthForCaptionOnWayland(const QString &caption)
{
    if (!onWayland())
        return 0;
    QFont drawn = QGuiApplication::font();
    drawn.setPixelSize(14);
    return 2 * QFontMetrics(drawn).horizontalAdvance(caption) -
           QFontMetrics(QGuiApplication::font()).horizontalAdvance(caption) +
           2 * (77 + CaptionSpare);
}
