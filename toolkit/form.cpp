/*
 * Holds a top-level window to its frame and moves the focus among its controls by the arrow keys.
 * The first form made is the main form, and closing it ends the program. Centring is only noted
 * when asked for and is carried out by setVisible at the first show, so it must be asked for
 * before that.
 */
#include "form.h"

#include "platform/wayland.h"
#include "platform/windows.h"
#include "platform/x11.h"
#include "screencentre.h"
#include "wincontrol.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

namespace {

// Becomes null when the form is destroyed, so mainForm never gives a dangling pointer; a form made
// after that becomes the first.
QPointer<TForm> firstForm;

} // namespace

TForm::TForm()
{
    if (!firstForm) {
        firstForm = this;
        // The window a box belongs to when none is active.
        setMessageBoxOwner(this);
    }
}

TForm *TForm::mainForm()
{
    return firstForm;
}

void TForm::setDialogFrame(const QSize &clientSize)
{
    setWindowFlags(dialogFrameFlags(Qt::Window));
    setFixedSize(clientSize);
}

void TForm::setScreenCentred()
{
    m_centreAtFirstShow = true;
}

void TForm::setVisible(bool visible)
{
    if (visible && !m_shown) {
        m_shown = true;
        if (m_centreAtFirstShow)
            centreOnScreen(this);
        undoMinimiseOnWayland(this);
        undoMaximiseOnWayland(this);
        undoShadeOnX11(this);
        keepDialogFrameOnWindows(this);
    }
    QWidget::setVisible(visible);
}

void TForm::changeEvent(QEvent *event)
{
    // Some window managers still offer minimise and maximise; the frame has neither. Some
    // (muffin) keep a window minimised after it is restored until it is activated, too.
    if (event->type() == QEvent::WindowStateChange &&
        (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))) {
        const bool minimised = windowState() & Qt::WindowMinimized;
        // Waits for the event loop, so that the state is not set while its change is still being
        // handled; the call is dropped if the form is gone by then. Whether it was minimised is
        // noted beforehand, as the reset clears it.
        QTimer::singleShot(0, this, [this, minimised] {
            setWindowState(Qt::WindowNoState);
            if (minimised)
                activateWindow();
        });
    }
    QWidget::changeEvent(event);
}

void TForm::closeEvent(QCloseEvent *event)
{
    event->accept();
    // The application is set not to quit with its last window, so the main form has to end it.
    if (this == firstForm)
        QCoreApplication::quit();
}

void TForm::keyPressEvent(QKeyEvent *event)
{
    const bool forward = event->key() == Qt::Key_Right || event->key() == Qt::Key_Down;
    const bool backward = event->key() == Qt::Key_Left || event->key() == Qt::Key_Up;
    QWidget *from = QApplication::focusWidget();
    if ((!forward && !backward) || !from || from->window() != this) {
        QWidget::keyPressEvent(event);
        return;
    }
    for (QWidget *to = from;;) {
        to = forward ? to->nextInFocusChain() : to->previousInFocusChain();
        // The focus chain is a ring: back at the start, no other control can take the focus, and
        // it stays where it is.
        if (to == from)
            return;
        if (to->window() == this && to->isVisible() && to->isEnabled() &&
            to->focusPolicy() != Qt::NoFocus) {
            to->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            if (auto *target = dynamic_cast<ArrowKeyTarget *>(to))
                target->reachedByArrowKey();
            return;
        }
    }
}
