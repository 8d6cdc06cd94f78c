#include "accessibility.h"

#include "accessiblecontrol.h"
#include "form.h"
#include "image.h"
#include "label.h"
#include "panel.h"
#include "platform/announcement.h"
#include "platform/atspi.h"
#include "readerview.h"

#include <QAccessible>
#include <QDialog>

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
    // The only dialog of the toolkit is the message box.
    if (auto *box = qobject_cast<QDialog *>(object))
        return new ControlAccessible(box, QAccessible::AlertMessage);
    if (QWidget *carrier = announcementCarrier(object))
        return new ControlAccessible(carrier, QAccessible::Notification);
    return nullptr;
}

} // namespace

void installAccessibility()
{
    QAccessible::installFactory(controlAccessible);
    keepReadersViewCurrent();
}

void announce(QWidget *source, const QString &text)
{
    QWidget *window = source->window();
    // Before the window is up no reader listens; it reads the description when the window
    // comes up. Later a reader coming back to the window is not to hear that again.
    if (!window->isVisible()) {
        if (window->accessibleDescription().isEmpty())
            announceDescriptionAtFirstActivation(window);
        window->setAccessibleDescription(text);
        dropDescriptionWhenLeft(window);
        return;
    }
    if (!window->accessibleDescription().isEmpty())
        window->setAccessibleDescription({});
    sendAnnouncement(source, text);
}
