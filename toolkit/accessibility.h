#pragma once

#include <QString>

class QWidget;

// Lets assistive technology see the graphic controls, which Qt reports as anonymous widgets,
// the forms as windows, the panels as groups and the message box as an alert.
void installAccessibility();

// Has a screen reader read the text now, wherever its attention is, though no control may have
// the focus; before the source's window is shown, once that window is first active. A line
// break in it is read as a blank, or as none after one.
void announce(QWidget *source, const QString &text);
