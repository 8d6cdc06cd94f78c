#include "screencentre.h"

#include "platform/screenfit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QPointer>
#include <QScreen>
#include <QSizeF>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

QPoint centredOrigin(const QSize &outer)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    return {screen.x() + std::max(0, (screen.width() - outer.width()) / 2),
            screen.y() + std::max(0, (screen.height() - outer.height()) / 2)};
}

class FrameWatcher : public QObject
{
public:
    explicit FrameWatcher(QWidget *window) : QObject(window), m_window(window) {}

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Move && m_window->frameGeometry().size() != m_window->size()) {
            m_window->removeEventFilter(this);
            m_window->move(centredOrigin(m_window->frameGeometry().size()));
            deleteLater();
        }
        return false;
    }

private:
    QWidget *m_window;
};

// Keeps the window wholly on the primary screen's available area when that changes, as when a
// projector is plugged in or a monitor goes: moved as little as it must be, its top left kept
// on the screen where it is larger than the area.
class ScreenKeeper : public QObject
{
public:
    explicit ScreenKeeper(QWidget *window) : QObject(window), m_window(window)
    {
        connect(qApp, &QGuiApplication::primaryScreenChanged, this, &ScreenKeeper::follow);
        follow(QGuiApplication::primaryScreen());
    }

private:
    void follow(QScreen *screen)
    {
        if (m_screen)
            disconnect(m_screen, nullptr, this, nullptr);
        m_screen = screen;
        if (!screen)
            return;
        connect(screen, &QScreen::geometryChanged, this, &ScreenKeeper::keepOn);
        connect(screen, &QScreen::availableGeometryChanged, this, &ScreenKeeper::keepOn);
        keepOn();
    }

    void keepOn()
    {
        if (!m_screen || !m_window->isVisible())
            return;
        const QRect area = m_screen->availableGeometry();
        const QRect frame = m_window->frameGeometry();
        const QPoint origin(
            std::max(area.left(),
                     std::min(frame.left(), area.left() + area.width() - frame.width())),
            std::max(area.top(),
                     std::min(frame.top(), area.top() + area.height() - frame.height())));
        if (origin != frame.topLeft())
            m_window->move(origin);
    }

    QWidget *m_window;
    QPointer<QScreen> m_screen;
};

} // namespace

void centreOnScreen(QWidget *window)
{
    // Where the main window nearly fills the screen, the frame was asked for beforehand:
    // centred without it, the window would come up with its bottom off the screen until framed.
    const QSizeF frame = QSizeF(windowManagerFrame()) / window->devicePixelRatioF();
    const QSize framed(int(std::ceil(frame.width())), int(std::ceil(frame.height())));
    window->move(centredOrigin(window->size() + framed));
    window->installEventFilter(new FrameWatcher(window));
    new ScreenKeeper(window);
}
