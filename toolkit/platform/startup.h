#pragma once

class QSize;

// Guards of the start, against what Qt and the libraries under it would otherwise do with the
// process's surroundings.

// Before the application object exists: the standard streams are made safe, Qt's messages are
// held back until the platform is up, and Qt is kept from registering with a session manager,
// from asking the desktop portal, from making a runtime folder, from starting a session bus or
// waiting on one that does not answer, and from opening anything in the folder the program was
// started from; the platform is chosen, a scale of no screen is refused, and a main form of the
// given client size, if valid, is made to fit the screen.
void guardStartBeforeQt(const char *programName, const QSize &mainFormClientSize);

// Once the application object exists: the held messages are passed on, and windows that
// another client destroys are closed.
void guardStartAfterQt();
