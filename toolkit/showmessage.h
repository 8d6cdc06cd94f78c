#pragma once

#include <QString>

enum class MessageKind
{
    Plain,
    Error
};

// The modal message box: the text wrapped to at most half the screen's width, the application
// title as caption, one "OK" that is default and cancel, centred on the screen. Returns once
// the box is dismissed, with the previous window and its focused control active again.
void ShowMessage(const QString &text, MessageKind kind = MessageKind::Plain);
