#include "platform/announcement.h"

#include <QAccessible>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace {

#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
// Carries announcements where Qt has no event for them: readers speak a notification that is
// shown, wherever their attention is. It takes no room, no input and never the focus, and is
// made at the first announcement: it is none of the window's controls.
class Notifier : public QWidget
{
public:
    explicit Notifier(QWidget *window) : QWidget(window)
    {
        setObjectName(QStringLiteral("announcement"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        resize(0, 0);
    }
};

Notifier *notifierOf(QWidget *window)
{
    for (QObject *child : window->children()) {
        if (auto *notifier = dynamic_cast<Notifier *>(child))
            return notifier;
    }
    return new Notifier(window);
}
#else
// Sends the text a window was described by at start once the window is first active: before
// that no reader listens, and readers of this Qt read no description at activation. Queued
// behind the focus that the activation gives, which a reader presents first.
class StartAnnouncer : public QObject
{
public:
    explicit StartAnnouncer(QWidget *window) : QObject(window) { window->installEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::WindowActivate) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                auto *window = static_cast<QWidget *>(parent());
                if (!window->accessibleDescription().isEmpty()) {
                    QAccessibleAnnouncementEvent announcement(window,
                                                              window->accessibleDescription());
                    QAccessible::updateAccessibility(&announcement);
                }
                deleteLater();
            });
        }
        return false;
    }
};
#endif

} // namespace

void announceDescriptionAtFirstActivation([[maybe_unused]] QWidget *window)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    new StartAnnouncer(window);
#endif
}

void sendAnnouncement(QWidget *source, const QString &text)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QAccessibleAnnouncementEvent event(source, text);
    QAccessible::updateAccessibility(&event);
#else
    Notifier *notifier = notifierOf(source->window());
    notifier->hide();
    notifier->setAccessibleName(text);
    notifier->show();
#endif
}

QWidget *announcementCarrier([[maybe_unused]] QObject *object)
{
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    return dynamic_cast<Notifier *>(object);
#else
    return nullptr;
#endif
}
