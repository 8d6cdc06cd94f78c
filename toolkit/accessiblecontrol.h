#pragma once

#include <QAccessibleWidget>

class QRadioButton;

// What every control tells assistive technology in this program: its rectangle in the
// screen's pixels and, at a point, the control drawn there. Its actions obey the rules of the
// mouse and the keys: a control that is hidden, disabled or under a box takes none.
class ControlAccessible : public QAccessibleWidget
{
public:
    using QAccessibleWidget::QAccessibleWidget;

    QRect rect() const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QStringList actionNames() const override;
    void doAction(const QString &action) override;

protected:
    // Whether a request may act on the control now.
    bool takesRequests() const;
};

// The interfaces of the windowed controls that act on requests: the buttons and the text
// fields; none for another object.
QAccessibleInterface *actingControlAccessible(QObject *object);

// The option buttons shown beside an option button, itself among them, in the order of the form:
// the set readers give its place in.
QList<QRadioButton *> shownOptionsBeside(const QWidget *option);
