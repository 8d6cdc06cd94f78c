#pragma once

#include <QAccessible>

// Where Windows readers, which read the program through UI Automation, are told otherwise than
// readers elsewhere.

// Whether a message box's name holds its message after the caption. Windows readers read a
// dialog's name and then its static text, so there the box is named by its caption alone, as
// Windows' own boxes are, and the message is read once, as text.
bool boxNameHoldsMessage();

// The role a heading is given. UI Automation has no control type for a heading (a heading is
// text with a heading level), and Qt's bridge reads a heading as a custom control and gives no
// level: on Windows it is text.
QAccessible::Role headingRole();

// Whether a control under a modal box reads as disabled: on Windows, as the controls of the
// window a Windows box disables; readers elsewhere know the box from the window it belongs to.
bool blockedControlsReadAsDisabled();
