#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>

class QWidget;

// Watches for modal boxes while alive and dismisses each the way a person would, recording
// its caption and text. A box is handled once it is the active modal widget and the active
// window, polled every 10 ms, so the test never races the box's own event loop.
class MessageBoxCloser : public QObject
{
public:
    enum class Dismiss
    {
        Enter,
        Escape,
        Space,
        Click,
        CloseBox
    };

    struct Seen
    {
        QString caption;
        QString text;
        QStringList buttons;
    };

    explicit MessageBoxCloser(Dismiss how = Dismiss::Enter);

    QList<Seen> seen;
    // Runs while the box is up, before it is dismissed; to look at the window beneath.
    std::function<void(QWidget *box)> whileShown;

private:
    void poll();

    Dismiss m_how;
    QTimer m_timer;
    QPointer<QWidget> m_handled;
};
