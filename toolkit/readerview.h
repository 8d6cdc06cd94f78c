#pragma once

class QAccessibleInterface;
class QWidget;

// A window as readers see it: it holds the focus itself while it is active and none of its
// controls does.
QAccessibleInterface *windowAccessible(QWidget *window);

// Tells readers that the window holds the focus, none of its controls. Qt tells them nothing
// when the focus leaves a control for none, or even that the control has it again, so they
// would go on presenting the control, hidden as it may be by then.
void reportFocusOnWindow(QWidget *window);

// A window's description is what readers read when it comes up; once the person has moved the
// focus on, coming back to the window, from a message box say, is not to read it again.
void dropDescriptionWhenLeft(QWidget *window);
