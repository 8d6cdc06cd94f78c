#pragma once

#include <QMimeData>
#include <QStringList>

// What the clipboard holds under X11 when no client owns it: a source without a format.
class NothingOnTheClipboard : public QMimeData
{
public:
    QStringList formats() const override { return {}; }
};
