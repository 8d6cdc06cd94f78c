#include "waylandframe.h"

#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <utility>

namespace {

class MaximiseUndo : public QObject
{
public:
    explicit MaximiseUndo(QWidget *window) : QObject(window), m_window(window)
    {
        window->winId(); // the window handle, created ahead of the show
        connect(window->windowHandle(), &QWindow::windowStateChanged, this,
                &MaximiseUndo::stateChanged);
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

void undoMaximiseOnWayland([[maybe_unused]] QWidget *window)
{
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    if (QGuiApplication::platformName() == QLatin1String("wayland"))
        new MaximiseUndo(window);
#endif
}
