#include "screencentre.h"

#include "platform/screenfit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QScreen>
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

} // namespace

void centreOnScreen(QWidget *window)
{
    // Where the window nearly fills the screen, the frame is known beforehand: centred without
    // it, the window would come up with its bottom off the screen until it is framed.
    const QMargins frame = windowManagerFrame();
    const qreal ratio = window->devicePixelRatioF();
    const QSize framed(int(std::ceil((frame.left() + frame.right()) / ratio)),
                       int(std::ceil((frame.top() + frame.bottom()) / ratio)));
    window->move(centredOrigin(window->size() + framed));
    window->installEventFilter(new FrameWatcher(window));
}
