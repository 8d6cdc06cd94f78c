#include "accessibility.h"

#include "accessiblecontrol.h"
#include "form.h"
#include "image.h"
#include "label.h"
#include "panel.h"
#include "readerview.h"

#include <QAccessible>
#include <QDialog>
#include <QLabel>
#include <QtGlobal>
#include <QTimer>

namespace {

// A label reads as static text with its caption as shown; its rectangle is the widget's.
class LabelAccessible : public ControlAccessible
{
public:
    explicit LabelAccessible(TLabel *label) : ControlAccessible(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name)
            return static_cast<const TLabel *>(widget())->displayedCaption();
        return ControlAccessible::text(kind);
    }
};

// A box's message or its icon, read as Qt reads a label; its rectangle is the widget's.
class BoxLabelAccessible : public ControlAccessible
{
public:
    explicit BoxLabelAccessible(QLabel *label)
        : ControlAccessible(label, label->pixmap().isNull() ? QAccessible::StaticText
                                                            : QAccessible::Graphic)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<const QLabel *>(widget())->text();
        return ControlAccessible::text(kind);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = ControlAccessible::state();
        state.readOnly = true;
        return state;
    }
};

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

QAccessibleInterface *controlAccessible(const QString &, QObject *object)
{
    if (QAccessibleInterface *acting = actingControlAccessible(object))
        return acting;
    if (auto *label = dynamic_cast<TLabel *>(object))
        return new LabelAccessible(label);
    if (auto *image = dynamic_cast<TImage *>(object))
        return new ControlAccessible(image, QAccessible::Graphic);
    // Readers name a group when the focus enters it; Qt would report an anonymous filler.
    if (auto *panel = dynamic_cast<TPanel *>(object))
        return new ControlAccessible(panel, QAccessible::Grouping);
    // Qt reports a plain top-level widget as a filler, which readers don't take for a window.
    if (auto *form = dynamic_cast<TForm *>(object))
        return windowAccessible(form);
    // The only labels and the only dialog of the toolkit are the message box's.
    if (auto *label = qobject_cast<QLabel *>(object))
        return new BoxLabelAccessible(label);
    if (auto *box = qobject_cast<QDialog *>(object))
        return new ControlAccessible(box, QAccessible::AlertMessage);
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    if (auto *notifier = dynamic_cast<Notifier *>(object))
        return new ControlAccessible(notifier, QAccessible::Notification);
#endif
    return nullptr;
}

} // namespace

void installAccessibility()
{
    QAccessible::installFactory(controlAccessible);
    keepReadersViewCurrent();
}

#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
Notifier *notifierOf(QWidget *window)
{
    for (QObject *child : window->children()) {
        if (auto *notifier = dynamic_cast<Notifier *>(child))
            return notifier;
    }
    return new Notifier(window);
}
#endif

void announce(QWidget *source, const QString &text)
{
    QWidget *window = source->window();
    // Before the window is up no reader listens; it reads the description when the window
    // comes up. Later a reader coming back to the window is not to hear that again.
    if (!window->isVisible()) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        if (window->accessibleDescription().isEmpty())
            new StartAnnouncer(window);
#endif
        window->setAccessibleDescription(text);
        dropDescriptionWhenLeft(window);
        return;
    }
    if (!window->accessibleDescription().isEmpty())
        window->setAccessibleDescription({});
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QAccessibleAnnouncementEvent event(source, text);
    QAccessible::updateAccessibility(&event);
#else
    Notifier *notifier = notifierOf(window);
    notifier->hide();
    notifier->setAccessibleName(text);
    notifier->show();
#endif
}
