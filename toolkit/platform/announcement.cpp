#include "platform/announcement.h"

#include <QLabel>
#include <QWidget>

namespace {

#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
// Carries announcements where Qt has no event for them: readers speak a notification as it is
// reported shown, wherever their attention is, and braille its labels, not its name. Inside a
// status bar they speak it without naming its role and read its labels though none is shown, so
// the bar and all in it stay hidden: nothing takes a place on the screen or a line in a review of
// the window. Made at the first announcement, it is none of the window's controls.
class Notifier : public QWidget
{
public:
    explicit Notifier(QWidget *window)
        : QWidget(window), m_notification(new QWidget(this)), m_text(new QLabel(m_notification))
    {
        setObjectName(QStringLiteral("announcement"));
        hide();
        m_text->setTextFormat(Qt::PlainText);
    }

    QObject *notification() const { return m_notification; }

    void carry(const QString &text)
    {
        m_text->setText(text);
        // Shown and hidden again at once for readers only: none of them keeps it as showing.
        for (const QAccessible::Event type : {QAccessible::ObjectShow, QAccessible::ObjectHide}) {
            QAccessibleEvent event(m_notification, type);
            QAccessible::updateAccessibility(&event);
        }
    }

private:
    QWidget *m_notification;
    QLabel *m_text;
};

Notifier *notifierOf(QWidget *window)
{
    for (QObject *child : window->children()) {
        if (auto *notifier = dynamic_cast<Notifier *>(child))
            return notifier;
    }
    return new Notifier(window);
}
#endif

} // namespace

void sendAnnouncement(QWidget *source, const QString &text)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QAccessibleAnnouncementEvent event(source, text);
    QAccessible::updateAccessibility(&event);
#else
    notifierOf(source->window())->carry(text);
#endif
}

QAccessible::Role announcementRole([[maybe_unused]] QObject *object)
{
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    if (dynamic_cast<Notifier *>(object))
        return QAccessible::StatusBar;
    if (auto *notifier = dynamic_cast<Notifier *>(object->parent());
        notifier && object == notifier->notification())
        return QAccessible::Notification;
#endif
    return QAccessible::NoRole;
}
