#pragma once

#include "platform/readeranswers.h"

#include <QAccessibleWidget>

class QRadioButton;
class QTextLayout;

// What every control tells assistive technology in this program: its rectangle in the
// screen's pixels and, at a point, the control drawn there. Its actions obey the rules of the
// mouse and the keys: a control that is hidden, disabled or under a box takes none; where
// readers are to be told, a control under a box reads as disabled.
class ControlAccessible : public QAccessibleWidget
{
public:
    using QAccessibleWidget::QAccessibleWidget;

    QRect rect() const override;
    QAccessible::State state() const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QList<QPair<QAccessibleInterface *, QAccessible::Relation>>
    relations(QAccessible::Relation match = QAccessible::AllRelations) const override;
    QStringList actionNames() const override;
    void doAction(const QString &action) override;

protected:
    // Whether a request may act on the control now.
    bool takesRequests() const;

private:
    bool underBox() const;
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

// A text that is drawn and never edited, a label's or an option button's caption: readers read
// on through it, and review it by its characters where they are drawn.
class ShownText : public QAccessibleTextInterface
{
public:
    void selection(int, int *start, int *end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int start, int end) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int *start,
                         int *end) const override;
    int characterCount() const override { return int(shownText().size()); }
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int *start, int *end) const override
    {
        *start = *end = offset;
        return {};
    }

protected:
    virtual const QWidget *control() const = 0;
    virtual QString captionAsShown() const = 0;
    // Where in the control the text is drawn and how: wrapped within the area's width, and
    // either from its top or centred in it.
    virtual QRect captionArea() const = 0;
    virtual int captionFlags() const = 0;

private:
    // The caption while the control is shown; a hidden control shows nothing to read.
    QString shownText() const;
    // The text laid out as drawn, its lines placed in the control.
    void layOut(QTextLayout &layout) const;
};

// A point in the pixels readers work in, in the screen's device-independent pixels where the
// control lies, and a rectangle there in readers' pixels: Qt scales about the top-left corner of
// the screen, which keeps its place.
QPoint fromScreenPixels(QPoint point, const QWidget *control);
QRect toScreenPixels(const QRect &rect, const QWidget *control);

// The interface of a push button or an option button; none for another object.
QAccessibleInterface *buttonAccessible(QObject *object);

// The option buttons shown beside an option button, itself among them, in the order of the form:
// the set readers give its place in.
QList<QRadioButton *> shownOptionsBeside(const QWidget *option);

// The text a reader reads after a control's, or first in a window: the window's own labels,
// text boxes and option buttons in the order the window lists them. Hidden ones are among them
// and have nothing to read, so that the order stays the same whatever is shown: readers keep
// what they learnt of it. None after the last.
QWidget *nextInReading(const QWidget *control);
