#include "showmessage.h"

#include "platform/uia.h"
#include "platform/wayland.h"
#include "platform/windows.h"
#include "platform/x11.h"
#include "screencentre.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <QWindow>

namespace {

QString caption;
QPointer<QWidget> fallbackOwner;

// Bounds the wait for the window manager to hand the activation back after the box.
constexpr int ReactivationTimeoutMs = 500;

class MessageBox : public QDialog
{
public:
    MessageBox(const QString &text, MessageKind kind, QWidget *owner, FocusAfter focus)
        : QDialog(owner, dialogFrameFlags(Qt::Dialog)), m_focus(focus)
    {
        setWindowTitle(caption);
        // Readers put only a box's name and its button on a braille display, and speak a label
        // once when the name holds it: the name is the caption followed by the message.
        if (boxNameHoldsMessage())
            setAccessibleName(caption.isEmpty() ? text : caption + QStringLiteral(". ") + text);
        setWindowModality(Qt::ApplicationModal);

        auto *label = m_label = new QLabel(this);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setFont(QApplication::font("QMessageBoxLabel"));
        label->setText(text);
        const int wrapWidth = QGuiApplication::primaryScreen()->geometry().width() / 2;
        label->setFixedSize(
            label->fontMetrics()
                .boundingRect(QRect(0, 0, wrapWidth, 1 << 20), Qt::TextWordWrap, text)
                .size());

        auto *ok = new QPushButton(QStringLiteral("OK"), this);
        ok->setDefault(true);
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);

        auto *textRow = new QHBoxLayout;
        if (kind == MessageKind::Error) {
            auto *icon = new QLabel(this);
            const int extent = style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
            icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(extent));
            textRow->addWidget(icon, 0, Qt::AlignTop);
        }
        textRow->addWidget(label);
        auto *layout = new QVBoxLayout(this);
        layout->setSizeConstraint(QLayout::SetFixedSize);
        layout->addLayout(textRow);
        layout->addWidget(ok, 0, Qt::AlignHCenter);
        undoMaximiseOnWayland(this);
    }

    void done(int result) override
    {
        // Given while the box still has the activation, so that the owner's control never
        // gets the focus back: a screen reader would announce it, hidden a moment later.
        if (m_focus == FocusAfter::None && parentWidget())
            parentWidget()->setFocus();
        QDialog::done(result);
    }

    void setVisible(bool visible) override
    {
        if (visible)
            keepDialogFrameOnWindows(this);
        QDialog::setVisible(visible);
        if (visible)
            makeRoomForCaption();
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        QDialog::showEvent(event);
        if (windowTitle().isEmpty())
            dropSubstitutedTitleOnX11(this);
        // As the platform's own message boxes do, so that a screen reader reads it at once.
        QAccessibleEvent alert(this, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }

private:
    void makeRoomForCaption()
    {
        if (const int needed = widthForCaptionOnWayland(windowTitle()); needed > width())
            m_label->setFixedWidth(m_label->width() + needed - width());
    }

    QLabel *m_label;
    FocusAfter m_focus;
};

} // namespace

void ShowMessage(const QString &text, MessageKind kind, FocusAfter focus)
{
    QPointer<QWidget> previous = QApplication::activeWindow();
    QWidget *owner = previous ? previous.data() : fallbackOwner.data();
    {
        MessageBox box(text, kind, owner, focus);
        box.adjustSize();
        centreOnScreen(&box);
        box.exec();
    }
    // The window manager activates the previous window only some time after the box has
    // gone; wait for it, so that the focus is back on its control before the caller goes on.
    if (!previous)
        return;
    previous->activateWindow();
    QElapsedTimer waited;
    waited.start();
    while (previous && !previous->isActiveWindow() && waited.elapsed() < ReactivationTimeoutMs)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    if (focus == FocusAfter::None && previous)
        previous->clearFocus(); // from the window itself, which held it meanwhile
}

void reportHandlerException(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        ShowMessage(QString::fromUtf8(e.what()), MessageKind::Error);
    } catch (...) {
        ShowMessage(QStringLiteral("Unknown error"), MessageKind::Error);
    }
}

void setMessageBoxCaption(const QString &text)
{
    caption = text;
}

void setMessageBoxOwner(QWidget *owner)
{
    fallbackOwner = owner;
}
