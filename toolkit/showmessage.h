#pragma once

#include <QString>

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
// the box is dismissed, with the previous window active again.
void ShowMessage(const QString &text, MessageKind kind = MessageKind::Plain,
                 FocusAfter focus = FocusAfter::Previous);
