#pragma once

#include "wincontrol.h"

#include <QPlainTextEdit>

class QAccessibleInterface;

// A multi-line text box that the person may edit: words wrap at its width, no scroll bars, and
// Tab leaves it.
class TMemo : public TWinControl<QPlainTextEdit>
{
    Q_OBJECT

public:
    explicit TMemo(QWidget *parent);

protected:
    // Only a source that Qt's release can take safely.
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;
};

// The memo as readers see it: its interface, made when Qt asks for one.
QAccessibleInterface *accessibleOf(TMemo *memo);
