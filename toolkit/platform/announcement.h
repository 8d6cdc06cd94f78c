#pragma once

class QObject;
class QString;
class QWidget;

// How an announcement reaches screen readers with the Qt at hand: Qt 6.8 has an event for it;
// before, a notification shown carries it.

// Has readers read the text now, from the source, whose window is shown.
void sendAnnouncement(QWidget *source, const QString &text);

// The object as a widget if it carries announcements, as readers are to see a notification;
// null for any other object.
QWidget *announcementCarrier(QObject *object);
