#pragma once

#include <QString>

class QWidget;
class TLabel;

// Lets assistive technology see the graphic controls, which Qt reports as anonymous widgets,
// the forms as windows, the panels as groups and the message box as an alert.
void installAccessibility();

// Readers present the label as the heading of what the window shows below it. A reader whose
// attention is on the window goes to the heading when its caption changes.
void readAsHeading(TLabel *label);

// Has a screen reader read the text now, wherever its attention is, though no control may have
// the focus; before the source's window is shown, once that window is first active. A line
// break in it is read as a blank, or as none after one.
void announce(QWidget *source, const QString &text);
