#include "memo.h"

#include "accessiblecontrol.h"
#include "platform/qtrelease.h"

#include <QMimeData>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

namespace {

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

TMemo::TMemo(QWidget *parent) : TWinControl<QPlainTextEdit>(parent)
{
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
}

bool TMemo::canInsertFromMimeData(const QMimeData *source) const
{
    return insertableSource(source) && QPlainTextEdit::canInsertFromMimeData(source);
}

void TMemo::insertFromMimeData(const QMimeData *source)
{
    if (insertableSource(source))
        QPlainTextEdit::insertFromMimeData(source);
}

QAccessibleInterface *accessibleOf(TMemo *memo)
{
    return new MemoAccessible(memo);
}
