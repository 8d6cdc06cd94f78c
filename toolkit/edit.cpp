#include "edit.h"

#include <QFontMetrics>
#include <QValidator>

#include <limits>

namespace {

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
