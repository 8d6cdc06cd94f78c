#pragma once

#include "showmessage.h"

#include <QAbstractButton>
#include <QWidget>

using TObject = QObject;

// A top-level window of the program. The first one created is the application's main form:
// closing it, by any road, ends the event loop.
class TForm : public QWidget
{
    Q_OBJECT

public:
    TForm();

    // The first form created, while it exists.
    static TForm *mainForm();

    // A fixed dialog frame around a client area of this size: no resizing, only the close
    // box and the system menu, never minimised or maximised by the frame.
    void setDialogFrame(const QSize &clientSize);
    // Centred on the primary screen when first shown, and only then.
    void setScreenCentred();

    void setVisible(bool visible) override;

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // Arrow keys left by the buttons move the focus to the next or previous control in tab
    // order, tab stop or not; a control reached so may act on it.
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_centreAtFirstShow = false;
    bool m_shown = false;
};

// Binds a button's click to a handler of the form, which gets the button as its sender. An
// exception escaping the handler is reported and the event loop goes on. It is caught here as
// well as in TApplication::notify: a click may come from no event at all (click() in code, an
// accessibility action), and Qt does not support an exception leaving a slot.
template <class Form>
void onClick(QAbstractButton *control, Form *form, void (Form::*handler)(TObject *))
{
    QObject::connect(control, &QAbstractButton::clicked, form, [=] {
        try {
            (form->*handler)(control);
        } catch (...) {
            reportHandlerException(std::current_exception());
        }
    });
}
