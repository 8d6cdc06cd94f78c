#pragma once

#include <QString>

#include <exception>

class QWidget;

enum class MessageKind
{
    Plain,
    Error
};

// Where the focus is once the box is gone.
enum class FocusAfter
{
    Previous, // the control that had it before
    None,     // no control: the caller is about to hide the one that had it
};

// The modal message box: the text wrapped to at most half the screen's width, the application
// title as caption, one "OK" that is default and cancel, centred on the screen. Returns once
// the box is dismissed and the previous window is active again, or after half a second if the
// window manager has not activated it by then.
void ShowMessage(const QString &text, MessageKind kind = MessageKind::Plain,
                 FocusAfter focus = FocusAfter::Previous);

// Reports an exception that escaped a handler in the error box; the event loop goes on.
void reportHandlerException(std::exception_ptr error);

// The application's title, the caption of every box, and the window a box belongs to when no
// window is active; given by the application and its first form.
void setMessageBoxCaption(const QString &caption);
void setMessageBoxOwner(QWidget *owner);
