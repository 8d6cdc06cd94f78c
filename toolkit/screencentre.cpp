#include "screencentre.h"

#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QScreen>
#include <QWidget>

#include <algorithm>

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
    window->move(centredOrigin(window->size()));
    window->installEventFilter(new FrameWatcher(window));
}
