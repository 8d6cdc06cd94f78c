#include "form.h"

#include "screencentre.h"
#include "waylandframe.h"
#include "wincontrol.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>

namespace {

QPointer<TForm> firstForm;

// Brings the window back when it is minimised where the platform cannot undo that: a Wayland
// client cannot undo a minimise that Qt's own frame asked for, and its window comes back when
// it is shown anew. Called before the first show.
void keepOnScreen(QWidget *window)
{
    if (QGuiApplication::platformName() != QLatin1String("wayland"))
        return;
    window->winId(); // the window handle, created ahead of the show
    QObject::connect(window->windowHandle(), &QWindow::windowStateChanged, window,
                     [window](Qt::WindowState state) {
                         if (state == Qt::WindowMinimized)
                             QTimer::singleShot(0, window, [window] {
                                 window->hide();
                                 window->show();
                             });
                     });
}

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
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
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
        keepOnScreen(this);
        undoMaximiseOnWayland(this);
    }
    QWidget::setVisible(visible);
}

void TForm::changeEvent(QEvent *event)
{
    // Some window managers still offer minimise and maximise; the frame has neither.
    if (event->type() == QEvent::WindowStateChange &&
        (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
        QTimer::singleShot(0, this, [this] { setWindowState(Qt::WindowNoState); });
    QWidget::changeEvent(event);
}

void TForm::closeEvent(QCloseEvent *event)
{
    event->accept();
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
