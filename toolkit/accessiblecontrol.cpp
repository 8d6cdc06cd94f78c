/*
 * Answers assistive technology for the toolkit's controls: where they lie, what state they are in,
 * what may be done to them and how their captions are drawn. Places go out through toScreenPixels
 * and requests for a point come in through fromScreenPixels, so the two must stay each other's
 * inverse. Actions pass takesRequests before they reach a button or Qt. ShownText keeps no layout:
 * it lays the caption out afresh to answer for a line, a character or a point, from what its
 * subclass tells of the control.
 */
#include "accessiblecontrol.h"

#include "image.h"
#include "platform/uia.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextLayout>

#include <algorithm>

namespace {

// Gives both conversions below the same factor and the same fixed point, so that one undoes the
// other but for rounding.
qreal scaleOf(const QWidget *widget, QPointF *origin)
{
    *origin = widget->screen()->geometry().topLeft();
    return readerPixelScale(widget);
}

// A push button or an option button, as Qt reports them, whose press and toggle obey the rules.
class ButtonAccessible : public ControlAccessible
{
public:
    explicit ButtonAccessible(QAbstractButton *button)
        : ControlAccessible(button, qobject_cast<QRadioButton *>(button) ? QAccessible::RadioButton
                                                                         : QAccessible::Button)
    {
    }

    // A name set on the widget goes before the caption, which is read only where there is none.
    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
            return withoutAccelerator(button()->text());
        return ControlAccessible::text(kind);
    }

    QAccessible::State state() const override
    {
        // The base state comes first, as it may carry the disabled mark of a control under a box;
        // the button's own flags are added to it.
        QAccessible::State state = ControlAccessible::state();
        state.checkable = button()->isCheckable();
        state.checked = button()->isChecked();
        state.pressed = button()->isDown();
        if (auto *push = qobject_cast<QPushButton *>(button()))
            state.defaultButton = push->isDefault();
        return state;
    }

    // The button's own action stands before the inherited ones. The list is empty just when
    // doAction would do nothing.
    QStringList actionNames() const override
    {
        if (!takesRequests())
            return {};
        return QStringList{role() == QAccessible::RadioButton ? toggleAction() : pressAction()} +
               ControlAccessible::actionNames();
    }

    // Asks again instead of relying on the list from actionNames: the control may have been hidden
    // or a box come up since a reader fetched it.
    void doAction(const QString &action) override
    {
        if (!takesRequests())
            return;
        // At once, as a key does: Qt's pressing later leaves a moment in which a box may come up.
        if (action == pressAction())
            button()->click();
        else if (action == toggleAction())
            button()->toggle();
        else
            ControlAccessible::doAction(action);
    }

private:
    QAbstractButton *button() const { return static_cast<QAbstractButton *>(widget()); }

    // "&&" shows as "&", a single "&" marks the next character and shows not at all.
    static QString withoutAccelerator(const QString &text)
    {
        QString shown;
        for (qsizetype i = 0; i < text.size(); ++i) {
            // Steps past the mark and copies whatever follows, so that "A && &B" gives "A & B". A
            // mark at the very end has nothing after it, and the loop stops before reading past
            // the text.
            if (text.at(i) == u'&' && ++i == text.size())
                break;
            shown += text.at(i);
        }
        return shown;
    }
};

// An option button reads as its caption, where the style draws it, and, where Qt passes object
// attributes on, tells its place among the options shown beside it, which readers say.
class OptionAccessible : public ButtonAccessible, public ShownText, public ObjectAttributes
{
public:
    using ButtonAccessible::ButtonAccessible;

    // Each base lies at its own address in the object, and the caller turns the bare pointer back
    // into the type it asked for, so the cast to that base must come before the conversion to
    // void.
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (void *attributes = asInterface(type, static_cast<ObjectAttributes *>(this)))
            return attributes;
        return ButtonAccessible::interface_cast(type);
    }

protected:
    const QWidget *control() const override { return widget(); }
    // Qualified, as ButtonAccessible and ShownText both have a text function and the bare name
    // would be ambiguous.
    QString captionAsShown() const override { return ButtonAccessible::text(QAccessible::Name); }
    QRect captionArea() const override
    {
        const auto *option = static_cast<const QRadioButton *>(widget());
        // The style's contents area leaves out the round indicator, so characters are placed from
        // where the caption begins.
        QStyleOptionButton style;
        style.initFrom(option);
        style.text = option->text();
        return option->style()->subElementRect(QStyle::SE_RadioButtonContents, &style, option);
    }
    int captionFlags() const override { return Qt::AlignLeft | Qt::AlignVCenter; }
};

} // namespace

QPoint fromScreenPixels(QPoint point, const QWidget *widget)
{
    QPointF origin;
    const qreal scale = scaleOf(widget, &origin);
    // With the screen's corner at (1920, 0) and a scale of 2, the point (2120, 100) lies (200,
    // 100) from the corner, which halves to (100, 50) and gives (2020, 50).
    return ((point - origin) / scale + origin).toPoint();
}

QRect toScreenPixels(const QRect &rect, const QWidget *widget)
{
    QPointF origin;
    const qreal scale = scaleOf(widget, &origin);
    // The corner is scaled about the origin, the size merely multiplied: with the same screen, 30
    // by 10 at (2020, 50) becomes 60 by 20 at (2120, 100).
    return QRectF((rect.topLeft() - origin) * scale + origin, QSizeF(rect.size()) * scale).toRect();
}

QRect ControlAccessible::rect() const
{
    // A hidden control has no place, as Qt reports it: readers take two controls with the same
    // role, name and place for one, and all ten next buttons lie at the same place.
    const QWidget *control = widget();
    if (!control->isVisible())
        return {};
    return toScreenPixels(QRect(control->mapToGlobal(QPoint()), control->size()), control);
}

QAccessibleInterface *ControlAccessible::childAt(int x, int y) const
{
    QWidget *container = widget();
    QWidget *hit =
        container->childAt(container->mapFromGlobal(fromScreenPixels({x, y}, container)));
    // Qt gives the innermost widget at the point, which may be a part of a control; the climb ends
    // at the container's direct child. No hit leaves null, which ends the loop at once.
    while (hit && hit->parentWidget() != container)
        hit = hit->parentWidget();
    // The background picture lies beneath every control and says nothing of its own.
    if (!hit || dynamic_cast<TImage *>(hit))
        return nullptr;
    return QAccessible::queryAccessibleInterface(hit);
}

QList<QPair<QAccessibleInterface *, QAccessible::Relation>>
ControlAccessible::relations(QAccessible::Relation match) const
{
    return QAccessibleWidget::relations(match) + readingRelations(widget(), match);
}

QStringList ControlAccessible::actionNames() const
{
    return takesRequests() ? QAccessibleWidget::actionNames() : QStringList();
}

void ControlAccessible::doAction(const QString &action)
{
    if (takesRequests())
        QAccessibleWidget::doAction(action);
}

QAccessible::State ControlAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    // Only the report changes, the widget itself stays enabled. takesRequests asks underBox for
    // itself, so requests are refused even where readers are not told.
    if (blockedControlsReadAsDisabled() && underBox())
        state.disabled = true;
    return state;
}

bool ControlAccessible::takesRequests() const
{
    const QWidget *control = widget();
    return control->isVisible() && control->isEnabled() && !underBox();
}

bool ControlAccessible::underBox() const
{
    // Null when no modal window is up. Controls in the modal window itself are not blocked by it.
    const QWidget *modal = QApplication::activeModalWidget();
    return modal && modal != widget()->window();
}

// The option must have a parent. It is found as its siblings are, so a hidden option is missing
// from its own set.
QList<QRadioButton *> shownOptionsBeside(const QWidget *option)
{
    QList<QRadioButton *> set;
    for (QRadioButton *other :
         option->parentWidget()->findChildren<QRadioButton *>(Qt::FindDirectChildrenOnly)) {
        if (other->isVisible())
            set << other;
    }
    return set;
}

QWidget *nextInReading(const QWidget *control)
{
    QWidget *window = control->window();
    // Only the window and its direct children take part in the order; a control nested deeper has
    // no successor.
    if (control != window && control->parentWidget() != window)
        return nullptr;
    // The window lists its controls in the order they are read.
    QAccessibleInterface *inWindow = QAccessible::queryAccessibleInterface(window);
    // From the window the first text counts at once; from a control, children are passed over
    // until it is met. The mark is set after the test, so a control never follows itself: with
    // label A, button B and field C, the window leads to A, both A and B to C, and C to null.
    bool passed = control == window;
    for (int i = 0; i < inWindow->childCount(); ++i) {
        QAccessibleInterface *child = inWindow->child(i);
        if (passed && child->textInterface())
            return static_cast<QWidget *>(child->object());
        passed = passed || child->object() == control;
    }
    return nullptr;
}

QString ShownText::shownText() const
{
    return control()->isVisible() ? captionAsShown() : QString();
}

QString ShownText::text(int start, int end) const
{
    const QString shown = shownText();
    // An end before the start or past the text stands for the text's end: of five characters, (2,
    // -1) and (2, 9) both give the last three.
    start = std::clamp(start, 0, int(shown.size()));
    if (end < start || end > shown.size())
        end = int(shown.size());
    return shown.mid(start, end - start);
}

QString ShownText::textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int *start,
                                int *end) const
{
    if (boundary != QAccessible::LineBoundary)
        return QAccessibleTextInterface::textAtOffset(offset, boundary, start, end);
    // The line as drawn, which wrapping may have broken where the text has no break.
    QTextLayout layout;
    layOut(layout);
    // The offset just past the last character is allowed, so that a position at the end of the
    // text still finds the last line.
    const QTextLine line = layout.lineForTextPosition(std::clamp(offset, 0, characterCount()));
    if (!line.isValid()) {
        *start = *end = -1;
        return {};
    }
    *start = line.textStart();
    *end = line.textStart() + line.textLength();
    return text(*start, *end);
}

QRect ShownText::characterRect(int offset) const
{
    if (offset < 0 || offset >= characterCount())
        return {};
    QTextLayout layout;
    layOut(layout);
    const QTextLine line = layout.lineForTextPosition(offset);
    // The cursor places before and after the character bound it. In right-to-left text the second
    // lies to the left: from 40 to 32 gives a left edge of 32 and a width of 8.
    const qreal from = line.cursorToX(offset), to = line.cursorToX(offset + 1);
    const QRect inControl = QRectF(std::min(from, to), line.y(), std::abs(to - from), line.height())
                                .translated(layout.position())
                                .toAlignedRect();
    return toScreenPixels(QRect(control()->mapToGlobal(inControl.topLeft()), inControl.size()),
                          control());
}

int ShownText::offsetAtPoint(const QPoint &point) const
{
    QTextLayout layout;
    layOut(layout);
    // The way of characterRect backwards: from readers' pixels to the screen's, into the control,
    // then into the layout. The layout's position is set by layOut, which must therefore run
    // first.
    const QPointF at =
        control()->mapFromGlobal(fromScreenPixels(point, control())) - layout.position();
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        // The lower bounds count as inside and the upper ones do not, so a point on the edge
        // between two lines belongs to the lower line alone. Space beside a short line holds no
        // character.
        if (at.y() >= line.y() && at.y() < line.y() + line.height() && at.x() >= 0 &&
            at.x() < line.naturalTextWidth())
            return line.xToCursor(at.x(), QTextLine::CursorOnCharacter);
    }
    return -1;
}

void ShownText::layOut(QTextLayout &layout) const
{
    const QRect area = captionArea();
    layout.setText(shownText());
    layout.setFont(control()->font());
    QTextOption option;
    option.setWrapMode(captionFlags() & Qt::TextWordWrap ? QTextOption::WordWrap
                                                         : QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal height = 0;
    // An invalid line marks the end of the text. The width must be set before the height is read
    // or the next line made, as it decides how much text the line takes.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(area.width());
        line.setPosition({0, height});
        height += line.height();
    }
    layout.endLayout();
    // Centring needs the height of all lines, so the lines are stacked from zero and the whole is
    // moved last: two lines of 15 in an area 40 high from 10 start at 10 + (40 - 30) / 2 = 15.
    const qreal top =
        captionFlags() & Qt::AlignVCenter ? area.top() + (area.height() - height) / 2 : area.top();
    layout.setPosition({qreal(area.left()), top});
}

// An option button is an abstract button too, so it must be tested first or it would lose its
// caption's text interface. Nothing here keeps the new object.
QAccessibleInterface *buttonAccessible(QObject *object)
{
    if (auto *option = qobject_cast<QRadioButton *>(object))
        return new OptionAccessible(option);
    if (auto *button = qobject_cast<QAbstractButton *>(object))
        return new ButtonAccessible(button);
    return nullptr;
}
