#include "memo.h"

#include <QMimeData>

namespace {

bool hasFormats(const QMimeData *source)
{
    return source && !source->formats().isEmpty();
}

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
    return hasFormats(source) && QPlainTextEdit::canInsertFromMimeData(source);
}

void TMemo::insertFromMimeData(const QMimeData *source)
{
    if (hasFormats(source))
        QPlainTextEdit::insertFromMimeData(source);
}
