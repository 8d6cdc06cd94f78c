#include "platform/announcement.h"

#include <QAccessible>
#include <QLabel>
#include <QWidget>

namespace {

#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
// Carries announcements where Qt has no event for them: readers speak a notification that is
// shown, wherever their attention is. It takes no room, no input and never the focus, and is
// made at the first announcement: it is none of the window's controls. The text is a label in
// it, not its name: readers speak a notification's name and labels, but braille its labels only.
class Notifier : public QWidget
{
public:
    explicit Notifier(QWidget *window) : QWidget(window), m_text(new QLabel(this))
    {
        setObjectName(QStringLiteral("announcement"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        resize(0, 0);
        m_text->setTextFormat(Qt::PlainText);
        m_text->resize(0, 0);
    }

    void carry(const QString &text)
    {
        hide();
        m_text->setText(text);
        show();
    }

private:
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

QWidget *announcementCarrier([[maybe_unused]] QObject *object)
{
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    return dynamic_cast<Notifier *>(object);
#else
    return nullptr;
#endif
}
