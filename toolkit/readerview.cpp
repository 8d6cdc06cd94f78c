/*
 * Presents a window to screen readers with its own focus state and its children in reading order.
 * The order is worked out anew at each request, so it follows controls that move.
 */
#include "readerview.h"

#include "accessiblecontrol.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QWidget>

#include <algorithm>

namespace {

class WindowAccessible : public ControlAccessible
{
public:
    explicit WindowAccessible(QWidget *window) : ControlAccessible(window, QAccessible::Window) {}

    QAccessible::State state() const override
    {
        QAccessible::State state = ControlAccessible::state();
        const QWidget *focused = QApplication::focusWidget();
        // A control with the focus reports it itself; the window claims it only when active and no
        // other widget has it.
        if (widget()->isActiveWindow() && (!focused || focused == widget()))
            state.focused = true;
        return state;
    }

    // Its controls in the order a person reads them, by rows from the top, each row from the
    // left: readers read on through the window in the order of its children.
    QAccessibleInterface *child(int index) const override { return inReadingOrder().value(index); }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // Searches the same sorted list that child() reads, so the two agree; an interface not in
        // it gives -1.
        return int(inReadingOrder().indexOf(child));
    }

private:
    QList<QAccessibleInterface *> inReadingOrder() const
    {
        QList<QAccessibleInterface *> children;
        // The base class is named because the overriding child() calls this method and would
        // recurse without end.
        for (int i = 0; i < ControlAccessible::childCount(); ++i)
            children << ControlAccessible::child(i);
        // Sorts by y, then x: controls at (90,10), (10,40) and (10,10) are read as (10,10),
        // (90,10), (10,40). A control one pixel lower counts as a later row.
        std::ranges::stable_sort(children, {}, [](const QAccessibleInterface *child) {
            const auto *control = static_cast<const QWidget *>(child->object());
            return std::pair(control->y(), control->x());
        });
        return children;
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
