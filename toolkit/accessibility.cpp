#include "accessibility.h"

#include "accessiblecontrol.h"
#include "edit.h"
#include "form.h"
#include "image.h"
#include "label.h"
#include "memo.h"
#include "panel.h"
#include "platform/announcement.h"
#include "platform/atspi.h"
#include "platform/readeranswers.h"
#include "platform/uia.h"
#include "readerview.h"

#include <QAccessible>
#include <QDialog>
#include <QLabel>
#include <QRegularExpression>
#include <QTimer>

namespace {

const char *const headingProperty = "phystestHeading";

// A label reads as static text with its caption as shown, or as a heading of the first level;
// its rectangle is the widget's.
class LabelAccessible : public ControlAccessible, public ShownText, public ObjectAttributes
{
public:
    explicit LabelAccessible(TLabel *label) : ControlAccessible(label, QAccessible::StaticText) {}

    QAccessible::Role role() const override
    {
        return label()->property(headingProperty).toBool() ? headingRole()
                                                           : QAccessible::StaticText;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (void *attributes = asInterface(type, static_cast<ObjectAttributes *>(this)))
            return attributes;
        return ControlAccessible::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name)
            return label()->displayedCaption();
        return ControlAccessible::text(kind);
    }

protected:
    const QWidget *control() const override { return widget(); }
    QString captionAsShown() const override { return label()->displayedCaption(); }
    QRect captionArea() const override { return widget()->rect(); }
    int captionFlags() const override { return label()->textFlags(); }

private:
    const TLabel *label() const { return static_cast<const TLabel *>(widget()); }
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

// Sends what a window comes up with once the window is first active: before that no reader
// listens. It is not a description of the window, which a reader would read each time it came
// back to the window, and which it would not put on a braille display. Queued behind the focus
// that the activation gives, which a reader presents first.
class StartAnnouncer : public QObject
{
public:
    StartAnnouncer(QWidget *source, const QString &text)
        : QObject(source), m_source(source), m_text(text)
    {
        source->window()->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::WindowActivate) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                sendAnnouncement(m_source, m_text);
                deleteLater();
            });
        }
        return false;
    }

private:
    QWidget *m_source;
    QString m_text;
};

QAccessibleInterface *controlAccessible(const QString &, QObject *object)
{
    if (auto *edit = dynamic_cast<TEdit *>(object))
        return accessibleOf(edit);
    if (auto *memo = dynamic_cast<TMemo *>(object))
        return accessibleOf(memo);
    if (QAccessibleInterface *button = buttonAccessible(object))
        return button;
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
    if (auto *label = qobject_cast<QLabel *>(object);
        label && qobject_cast<QDialog *>(label->window()))
        return new BoxLabelAccessible(label);
    if (auto *box = qobject_cast<QDialog *>(object))
        return new ControlAccessible(box, QAccessible::AlertMessage);
    if (const QAccessible::Role role = announcementRole(object); role != QAccessible::NoRole)
        return new ControlAccessible(static_cast<QWidget *>(object), role);
    return nullptr;
}

} // namespace

void installAccessibility()
{
    QAccessible::installFactory(controlAccessible);
    answerReadersFrom(shownOptionsBeside, nextInReading);
    keepReadersViewCurrent();
}

void readAsHeading(TLabel *label)
{
    label->setProperty(headingProperty, true);
}

void announce(QWidget *source, const QString &text)
{
    // Readers flash an announcement on a braille display as one line, which ends at a break;
    // a break is a blank there, or none after one.
    const QString line =
        QString(text).replace(QRegularExpression(QStringLiteral(" ?\n")), QStringLiteral(" "));
    if (source->window()->isVisible())
        sendAnnouncement(source, line);
    else
        new StartAnnouncer(source, line);
}
