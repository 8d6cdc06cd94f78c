#pragma once

#include <QString>

class QWidget;

// Lets assistive technology see the graphic controls, which Qt reports as anonymous widgets,
// and the forms as windows.
void installAccessibility();

// Has a screen reader read the text now, though no control has the focus: the window the
// source lies in is where a reader's attention is then.
void announce(QWidget *source, const QString &text);
