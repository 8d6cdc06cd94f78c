#include "screencentre.h"

#include "platform/screenfit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QObject>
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

} // namespace

void centreOnScreen(QWidget *window)
{
    // Where the main window nearly fills the screen, the frame was asked for beforehand:
    // centred without it, the window would come up with its bottom off the screen until framed.
    const QSizeF frame = QSizeF(windowManagerFrame()) / window->devicePixelRatioF();
    const QSize framed(int(std::ceil(frame.width())), int(std::ceil(frame.height())));
    window->move(centredOrigin(window->size() + framed));
    window->installEventFilter(new FrameWatcher(window));
}
