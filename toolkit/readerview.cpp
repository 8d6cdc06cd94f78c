#include "readerview.h"

#include "accessiblecontrol.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QWidget>

namespace {

class WindowAccessible : public ControlAccessible
{
public:
    explicit WindowAccessible(QWidget *window) : ControlAccessible(window, QAccessible::Window) {}

    QAccessible::State state() const override
    {
        QAccessible::State state = ControlAccessible::state();
        const QWidget *focused = QApplication::focusWidget();
        if (widget()->isActiveWindow() && (!focused || focused == widget()))
            state.focused = true;
        return state;
    }
};

} // namespace

QAccessibleInterface *windowAccessible(QWidget *window)
{
    return new WindowAccessible(window);
}

void reportFocusOnWindow(QWidget *window)
{
    if (!QAccessible::isActive() || !window->isActiveWindow())
        return;
    QAccessibleEvent focus(window, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
}
