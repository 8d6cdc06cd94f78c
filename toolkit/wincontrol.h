#pragma once

#include "readerview.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

// Arrow keys on a button move the focus through the form's controls, which the form does;
// true when the event is such a key, now left to the form.
inline bool leaveArrowKeyToForm(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        event->ignore();
        return true;
    default:
        return false;
    }
}

// A control that does something of its own when the form's arrow keys bring the focus to it.
class ArrowKeyTarget
{
public:
    virtual void reachedByArrowKey() = 0;

protected:
    ~ArrowKeyTarget() = default;
};

// A control with a window of its own, on top of a Qt widget class. Windowed siblings stack
// in creation order. Hiding the control that holds the focus, or its container, leaves the
// focus on the form with no control focused; Qt would pass it on to the next tab stop.
template <class QtWidget> class TWinControl : public QtWidget
{
public:
    explicit TWinControl(QWidget *parent) : QtWidget(parent) {}

    void setVisible(bool visible) override
    {
        if (!visible) {
            QWidget *focused = QApplication::focusWidget();
            if (focused && (focused == this || this->isAncestorOf(focused))) {
                focused->clearFocus();
                reportFocusOnWindow(this->window());
            }
        }
        QtWidget::setVisible(visible);
    }
};
