#pragma once

#include "form.h"

#include <QApplication>
#include <QString>

// What a QApplication is given instead of the real command line, the program's name alone, so
// that no argument, Qt's own options included, changes anything. A base of TApplication so that
// it is made before QApplication is constructed, which keeps a reference to argc.
struct PrivateArguments
{
    explicit PrivateArguments(char *programName) : argv{programName, nullptr} {}
    int argc = 1;
    char *argv[2];
};

// The application object: title, icon, main form, event loop, and the error box for
// exceptions that escape an event handler.
class TApplication : private PrivateArguments, public QApplication
{
public:
    // A main form of this client size, if given, is to fit the screen.
    explicit TApplication(char *programName, const QSize &mainFormClientSize = {});

    // The title by the executable-name rule; caption of every message box.
    static QString title();
    // The first form created; closing it ends the application.
    static TForm *mainForm() { return TForm::mainForm(); }

    bool notify(QObject *receiver, QEvent *event) override;
};

// The title from a path to the executable: the file name without directory, cut at its
// first full stop, every character after the first in lower case.
QString applicationTitle(const QString &executablePath);
