// The same-work floor of the start-up, shut-down and memory benchmarks: the test window on
// plain Qt Widgets (sameworkwindow.h), with the program's faces added the ordinary way.

#include "sameworkwindow.h"
#include "testrun.h"

#include <QApplication>
#include <QFontDatabase>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/LiberationSans-Regular.ttf"));
    QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/LiberationSans-Bold.ttf"));
    phystest::TestRun run;
    SameWorkWindow window(run);
    window.show();
    return application.exec();
}
