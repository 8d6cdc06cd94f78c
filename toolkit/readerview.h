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
