#include "edit.h"

#include "accessiblecontrol.h"

#include <QFontMetrics>
#include <QValidator>

#include <algorithm>
#include <limits>

namespace {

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

// Qt's field already shows a line break as a blank; the text then holds what is shown, so a
// name stays on one line wherever it is put. Every road in passes the validator.
class OneLine : public QValidator
{
public:
    using QValidator::QValidator;

    State validate(QString &input, int &) const override
    {
        for (qsizetype i = 0; i < input.size(); ++i)
            if (isLineBreak(input.at(i)))
                input[i] = u' ';
        return Acceptable;
    }

private:
    // The mandatory breaks of Unicode line breaking: LF, CR, VT, FF, NEL, LS and PS.
    static bool isLineBreak(QChar c)
    {
        switch (c.unicode()) {
        case u'\n':
        case u'\r':
        case u'\v':
        case u'\f':
        case 0x0085:
        case 0x2028:
        case 0x2029:
            return true;
        default:
            return false;
        }
    }
};

} // namespace

TEdit::TEdit(QWidget *parent) : TWinControl<QLineEdit>(parent)
{
    // Qt's default limit is 32767 characters.
    setMaxLength(std::numeric_limits<int>::max());
    setValidator(new OneLine(this));
}

QRect TEdit::characterRect(int offset) const
{
    // The cursor's place is known; the character is as far from it as the text between.
    const QFontMetrics metrics(font());
    const QString shown = displayText();
    const int fromCursor = metrics.horizontalAdvance(shown.left(offset)) -
                           metrics.horizontalAdvance(shown.left(cursorPosition()));
    const QRect cursor = cursorRect();
    return {cursor.center().x() + fromCursor, cursor.top(),
            metrics.horizontalAdvance(shown.at(offset)), cursor.height()};
}

QAccessibleInterface *accessibleOf(TEdit *edit)
{
    return new EditAccessible(edit);
}
