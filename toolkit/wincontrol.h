#pragma once

#include <QApplication>
#include <QWidget>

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
            if (focused && (focused == this || this->isAncestorOf(focused)))
                focused->clearFocus();
        }
        QtWidget::setVisible(visible);
    }
};
