// The same-work floor of the start-up, shut-down and memory benchmarks: the test window on
// plain Qt Widgets (sameworkwindow.h), with the program's faces added the ordinary way.

#include "sameworkwindow.h"
#include "testrun.h"

#include <QApplication>
#include <QFontDatabase>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    // Without the faces the floor would measure the system's default face instead.
    for (const char *face :
         {":/fonts/LiberationSans-Regular.ttf", ":/fonts/LiberationSans-Bold.ttf"}) {
        if (QFontDatabase::addApplicationFont(QString::fromLatin1(face)) < 0) {
            std::fprintf(stderr, "bench_samework: %s is not embedded\n", face);
            return 1;
        }
    }
    phystest::TestRun run;
    SameWorkWindow window(run);
    window.show();
    return application.exec();
}
