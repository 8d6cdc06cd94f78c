#pragma once

#include <QAccessible>

class QObject;
class QString;
class QWidget;

// How an announcement reaches screen readers with the Qt at hand: Qt 6.8 has an event for it;
// before, a notification reported shown carries it.

// Has readers read the text now, from the source, whose window is shown.
void sendAnnouncement(QWidget *source, const QString &text);

// The role readers are to see the object in if it is part of what carries announcements, a
// widget; QAccessible::NoRole for any other object.
QAccessible::Role announcementRole(QObject *object);
