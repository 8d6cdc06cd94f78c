/*
 * Dismisses modal boxes from a timer, which keeps firing in the event loop a box runs while the
 * code that opened it waits. The object must therefore exist before that code runs. Each box is
 * recorded first, then shown to the callback, then dismissed.
 */
#include "messageboxcloser.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWindow>

MessageBoxCloser::MessageBoxCloser(Dismiss how) : m_how(how)
{
    connect(&m_timer, &QTimer::timeout, this, &MessageBoxCloser::poll);
    m_timer.start(10);
}

void MessageBoxCloser::poll()
{
    QWidget *box = QApplication::activeModalWidget();
    // Keys reach a box only once it is in front, as a person's would.
    if (!box || box == m_handled || !box->isVisible() || !box->isActiveWindow())
        return;
    // Marked before the callback and the input below, since either may run events and let the
    // timer poll the same box again.
    m_handled = box;

    Seen record{box->windowTitle(), {}, {}};
    // The last label with text wins; empty ones, such as a label holding only an icon, are
    // skipped.
    for (const QLabel *label : box->findChildren<QLabel *>()) {
        if (!label->text().isEmpty())
            record.text = label->text();
    }
    const QList<QPushButton *> buttons = box->findChildren<QPushButton *>();
    for (const QPushButton *button : buttons)
        record.buttons << button->text();
    seen << record;
    if (whileShown)
        whileShown(box);

    QWindow *window = box->windowHandle();
    switch (m_how) {
    case Dismiss::Enter:
        QTest::keyClick(window, Qt::Key_Return);
        break;
    case Dismiss::Escape:
        QTest::keyClick(window, Qt::Key_Escape);
        break;
    case Dismiss::Space:
        QTest::keyClick(window, Qt::Key_Space);
        break;
    case Dismiss::Click: {
        const QPushButton *ok = buttons.value(0);
        // The click goes to the box's window, so the button's centre is mapped into the box's
        // coordinates.
        QTest::mouseClick(window, Qt::LeftButton, {}, ok->mapTo(box, ok->rect().center()));
        break;
    }
    case Dismiss::CloseBox: {
        // What the window manager sends when the close box of the title bar is clicked.
        QCloseEvent close;
        QApplication::sendEvent(window, &close);
        break;
    }
    }
}
