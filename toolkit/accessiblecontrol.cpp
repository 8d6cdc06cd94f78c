#include "accessiblecontrol.h"

#include "edit.h"
#include "image.h"
#include "memo.h"
#include "platform/qtrelease.h"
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

// AT-SPI readers work in the screen's pixels, and Qt's bridge hands them the device-independent
// ones unchanged; elsewhere the platform's bridge maps them itself.
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
constexpr bool bridgeLeavesScaleToUs = true;
#else
constexpr bool bridgeLeavesScaleToUs = false;
#endif

// Qt scales about the top-left corner of the screen, which keeps its place.
qreal scaleOf(const QWidget *widget, QPointF *origin)
{
    *origin = widget->screen()->geometry().topLeft();
    return bridgeLeavesScaleToUs ? widget->devicePixelRatioF() : 1.0;
}

QPoint fromScreenPixels(QPoint point, const QWidget *widget)
{
    QPointF origin;
    const qreal scale = scaleOf(widget, &origin);
    return ((point - origin) / scale + origin).toPoint();
}

QRect toScreenPixels(const QRect &rect, const QWidget *widget)
{
    QPointF origin;
    const qreal scale = scaleOf(widget, &origin);
    return QRectF((rect.topLeft() - origin) * scale + origin, QSizeF(rect.size()) * scale).toRect();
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

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
            return withoutAccelerator(button()->text());
        return ControlAccessible::text(kind);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = ControlAccessible::state();
        state.checkable = button()->isCheckable();
        state.checked = button()->isChecked();
        state.pressed = button()->isDown();
        if (auto *push = qobject_cast<QPushButton *>(button()))
            state.defaultButton = push->isDefault();
        return state;
    }

    QStringList actionNames() const override
    {
        if (!takesRequests())
            return {};
        return QStringList{role() == QAccessible::RadioButton ? toggleAction() : pressAction()} +
               ControlAccessible::actionNames();
    }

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
    QString captionAsShown() const override { return ButtonAccessible::text(QAccessible::Name); }
    QRect captionArea() const override
    {
        const auto *option = static_cast<const QRadioButton *>(widget());
        QStyleOptionButton style;
        style.initFrom(option);
        style.text = option->text();
        return option->style()->subElementRect(QStyle::SE_RadioButtonContents, &style, option);
    }
    int captionFlags() const override { return Qt::AlignLeft | Qt::AlignVCenter; }

#if PHYSTEST_QT_HAS_OBJECT_ATTRIBUTES
public:
    QList<QAccessible::Attribute> attributeKeys() const override
    {
        return {QAccessible::Attribute::Custom};
    }
    QVariant attributeValue(QAccessible::Attribute key) const override
    {
        if (key != QAccessible::Attribute::Custom)
            return {};
        const QList<QRadioButton *> set = shownOptionsBeside(widget());
        return QVariant::fromValue(QHash<QString, QString>{
            {QStringLiteral("posinset"),
             QString::number(set.indexOf(static_cast<QRadioButton *>(widget())) + 1)},
            { QStringLiteral("setsize"),
              QString::number(set.size()) }});
    }
#endif
};

// A text control of the toolkit, whose text and editing go through the control itself.
class TextAccessible : public ControlAccessible,
                       public QAccessibleTextInterface,
                       public QAccessibleEditableTextInterface
{
public:
    explicit TextAccessible(QWidget *control)
        : ControlAccessible(control, QAccessible::EditableText)
    {
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface *>(this);
        return ControlAccessible::interface_cast(type);
    }

    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void scrollToSubstring(int start, int) override { setCursorPosition(start); }
    QString attributes(int offset, int *start, int *end) const override
    {
        *start = *end = offset;
        return {};
    }
    void deleteText(int start, int end) override { replaceText(start, end, {}); }
    void insertText(int offset, const QString &text) override { replaceText(offset, offset, text); }

protected:
    // Qt's bridge stretches a text to the length a client gives, past what came over the bus,
    // with characters never sent; a text on the bus holds no NUL.
    static QString asSent(const QString &text) { return text.left(text.indexOf(QChar(u'\0'))); }
};

// A one-line field. Every change asked for keeps inside the text: an offset past its end is its
// end, so that nothing is padded, and no range can make the field allocate more than it holds.
class EditAccessible : public TextAccessible
{
public:
    explicit EditAccessible(TEdit *edit) : TextAccessible(edit) {}

    QString text(QAccessible::Text kind) const override
    {
        return kind == QAccessible::Value ? edit()->text() : ControlAccessible::text(kind);
    }

    void setText(QAccessible::Text kind, const QString &text) override
    {
        if (kind != QAccessible::Value) {
            ControlAccessible::setText(kind, text);
            return;
        }
        if (takesRequests())
            edit()->setText(text); // through the field's validator
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = ControlAccessible::state();
        state.editable = !edit()->isReadOnly();
        state.readOnly = edit()->isReadOnly();
        // Its text is selectable, not the field among others; its context menu is no popup
        // that it opens as a combo box or a menu button does.
        state.selectableText = true;
        return state;
    }

    // Text
    void selection(int index, int *start, int *end) const override
    {
        *start = *end = 0;
        if (index == 0 && edit()->hasSelectedText()) {
            *start = int(edit()->selectionStart());
            *end = *start + int(edit()->selectedText().size());
        }
    }
    int selectionCount() const override { return edit()->hasSelectedText() ? 1 : 0; }
    void removeSelection(int index) override
    {
        if (index == 0)
            edit()->deselect();
    }
    void setSelection(int index, int start, int end) override
    {
        if (index != 0)
            return;
        start = bounded(start);
        end = bounded(end);
        edit()->setSelection(start, end - start);
    }
    int cursorPosition() const override { return edit()->cursorPosition(); }
    void setCursorPosition(int position) override { edit()->setCursorPosition(bounded(position)); }
    QString text(int start, int end) const override
    {
        start = bounded(start);
        return edit()->text().mid(start, std::max(bounded(end) - start, 0));
    }
    int characterCount() const override { return int(edit()->text().size()); }
    QRect characterRect(int offset) const override
    {
        if (offset < 0 || offset >= characterCount())
            return {};
        const QRect inField = edit()->characterRect(offset);
        return toScreenPixels(QRect(edit()->mapToGlobal(inField.topLeft()), inField.size()),
                              edit());
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        return edit()->cursorPositionAt(edit()->mapFromGlobal(fromScreenPixels(point, edit())));
    }

    // Editable text
    void replaceText(int start, int end, const QString &text) override
    {
        if (!takesRequests())
            return;
        start = bounded(start);
        end = std::max(bounded(end), start);
        edit()->setText(edit()->text().replace(start, end - start, asSent(text)));
    }

private:
    TEdit *edit() const { return static_cast<TEdit *>(widget()); }
    int bounded(int offset) const { return std::clamp(offset, 0, characterCount()); }
};

// The memo, read as Qt reads a plain text box, by its lines as laid out, with its rectangles in
// the screen's pixels. Its viewport is part of it, not a child; a change asked for keeps inside
// the text and obeys the rules as the fields' do.
class MemoAccessible : public TextAccessible
{
public:
    explicit MemoAccessible(TMemo *memo) : TextAccessible(memo) {}

    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text kind) const override
    {
        return kind == QAccessible::Value ? memo()->toPlainText() : ControlAccessible::text(kind);
    }

    void setText(QAccessible::Text kind, const QString &text) override
    {
        if (kind != QAccessible::Value)
            ControlAccessible::setText(kind, text);
        else if (takesRequests())
            memo()->setPlainText(text);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = ControlAccessible::state();
        state.selectableText = true;
        state.multiLine = true;
        state.editable = true;
        return state;
    }

    // Text
    void selection(int index, int *start, int *end) const override
    {
        *start = *end = 0;
        const QTextCursor cursor = memo()->textCursor();
        if (index == 0 && cursor.hasSelection()) {
            *start = cursor.selectionStart();
            *end = cursor.selectionEnd();
        }
    }
    int selectionCount() const override { return memo()->textCursor().hasSelection() ? 1 : 0; }
    void removeSelection(int index) override
    {
        if (index == 0)
            setSelection(0, cursorPosition(), cursorPosition());
    }
    void setSelection(int index, int start, int end) override
    {
        if (index == 0)
            memo()->setTextCursor(range(start, end));
    }
    int cursorPosition() const override { return memo()->textCursor().position(); }
    void setCursorPosition(int position) override { setSelection(0, position, position); }
    // Hidden, it shows nothing to read, as a hidden label or option button.
    QString text(int start, int end) const override
    {
        if (!memo()->isVisible())
            return {};
        return range(start, end).selectedText().replace(QChar::ParagraphSeparator, u'\n');
    }
    int characterCount() const override
    {
        return memo()->isVisible() ? memo()->document()->characterCount() - 1 : 0;
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int *start,
                             int *end) const override
    {
        const int before = piece(offset, boundary).first - 1;
        return textAtOffset(std::max(before, 0), boundary, start, end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int *start,
                            int *end) const override
    {
        return textAtOffset(piece(offset, boundary).second, boundary, start, end);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int *start,
                         int *end) const override
    {
        std::tie(*start, *end) = piece(offset, boundary);
        return text(*start, *end);
    }
    QRect characterRect(int offset) const override
    {
        if (offset < 0 || offset >= characterCount())
            return {};
        const QRect caret = memo()->cursorRect(range(offset, offset));
        const QSize size(memo()->fontMetrics().horizontalAdvance(text(offset, offset + 1)),
                         caret.height());
        return toScreenPixels(QRect(memo()->viewport()->mapToGlobal(caret.topLeft()), size),
                              memo());
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        const QPoint inViewport =
            memo()->viewport()->mapFromGlobal(fromScreenPixels(point, memo()));
        return memo()->cursorForPosition(inViewport).position();
    }

    // Editable text
    void replaceText(int start, int end, const QString &text) override
    {
        if (takesRequests())
            range(start, end).insertText(asSent(text));
    }

private:
    TMemo *memo() const { return static_cast<TMemo *>(widget()); }
    int bounded(int offset) const { return std::clamp(offset, 0, characterCount()); }

    QTextCursor range(int start, int end) const
    {
        QTextCursor cursor = memo()->textCursor();
        cursor.setPosition(bounded(start));
        cursor.setPosition(bounded(end), QTextCursor::KeepAnchor);
        return cursor;
    }

    // The line as laid out, the word, the sentence ... around an offset, as Qt finds them.
    QPair<int, int> piece(int offset, QAccessible::TextBoundaryType boundary) const
    {
        QTextCursor cursor = memo()->textCursor();
        cursor.setPosition(bounded(offset));
        return QAccessible::qAccessibleTextBoundaryHelper(cursor, boundary);
    }
};

} // namespace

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
    auto related = QAccessibleWidget::relations(match);
#if PHYSTEST_QT_HAS_FLOW_RELATIONS
    // Qt names the relation of the other object to this one: the next flows from this.
    if (match & QAccessible::FlowsFrom) {
        if (QWidget *next = nextInReading(widget()))
            related.append({QAccessible::queryAccessibleInterface(next), QAccessible::FlowsFrom});
    }
#endif
    return related;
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
    const QWidget *modal = QApplication::activeModalWidget();
    return modal && modal != widget()->window();
}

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
    if (control != window && control->parentWidget() != window)
        return nullptr;
    // The window lists its controls in the order they are read.
    QAccessibleInterface *inWindow = QAccessible::queryAccessibleInterface(window);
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
    const QPointF at =
        control()->mapFromGlobal(fromScreenPixels(point, control())) - layout.position();
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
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
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(area.width());
        line.setPosition({0, height});
        height += line.height();
    }
    layout.endLayout();
    const qreal top =
        captionFlags() & Qt::AlignVCenter ? area.top() + (area.height() - height) / 2 : area.top();
    layout.setPosition({qreal(area.left()), top});
}

QAccessibleInterface *actingControlAccessible(QObject *object)
{
    if (auto *edit = dynamic_cast<TEdit *>(object))
        return new EditAccessible(edit);
    if (auto *memo = dynamic_cast<TMemo *>(object))
        return new MemoAccessible(memo);
    if (auto *option = qobject_cast<QRadioButton *>(object))
        return new OptionAccessible(option);
    if (auto *button = qobject_cast<QAbstractButton *>(object))
        return new ButtonAccessible(button);
    return nullptr;
}
