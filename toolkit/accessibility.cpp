#include "accessibility.h"

#include "form.h"
#include "image.h"
#include "label.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QtGlobal>

namespace {

// A label reads as static text with its caption as shown; its rectangle is the widget's.
class LabelAccessible : public QAccessibleWidget
{
public:
    explicit LabelAccessible(TLabel *label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name)
            return static_cast<const TLabel *>(widget())->displayedCaption();
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface *controlAccessible(const QString &, QObject *object)
{
    if (auto *label = dynamic_cast<TLabel *>(object))
        return new LabelAccessible(label);
    if (auto *image = dynamic_cast<TImage *>(object))
        return new QAccessibleWidget(image, QAccessible::Graphic);
    // Qt reports a plain top-level widget as a filler, which readers don't take for a window.
    if (auto *form = dynamic_cast<TForm *>(object))
        return new QAccessibleWidget(form, QAccessible::Window);
    return nullptr;
}

} // namespace

void installAccessibility()
{
    QAccessible::installFactory(controlAccessible);
}

void announce(QWidget *source, const QString &text)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QAccessibleAnnouncementEvent event(source, text);
    QAccessible::updateAccessibility(&event);
#else
    // Readers speak a changed description of the object that has their attention; Qt raises
    // the event for it.
    source->window()->setAccessibleDescription(text);
#endif
}
