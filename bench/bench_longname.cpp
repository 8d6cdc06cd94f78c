// Times a key in a name field that already holds a long name, from the key press until the
// field is painted again, in the program's window and in the same window written straight
// on Qt Widgets, on the offscreen platform. The field lays out and paints its whole text at
// every change, so the time grows with the name; the floor shows how much of it is Qt's.
//
// Usage: bench_longname [PRESSES]
// One line is printed per window and length: "<window> <characters> <median ms> <worst ms>",
// over PRESSES (default 5) typed letters and as many backspaces.

#include "application.h"
#include "form1.h"
#include "sameworkwindow.h"
#include "testrun.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds from each key until the field has painted what it did.
std::vector<double> timeKeys(QWidget *window, QLineEdit *field, int length, int presses)
{
    window->show();
    if (!QTest::qWaitForWindowActive(window))
        return {};
    field->setFocus();
    field->setText(QString(length, u'ж'));
    QCoreApplication::processEvents();

    std::vector<double> millis;
    for (Qt::Key key : {Qt::Key_A, Qt::Key_Backspace}) {
        for (int i = 0; i < presses; ++i) {
            const auto start = Clock::now();
            QTest::keyClick(field, key);
            // The change only schedules the repaint; have it done now, as the next event
            // would.
            field->repaint();
            millis.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
    }
    return field->text().size() == length ? millis : std::vector<double>{};
}

void report(const char *window, int length, std::vector<double> millis)
{
    std::sort(millis.begin(), millis.end());
    std::printf("%s %d %.1f %.1f\n", window, length, millis[millis.size() / 2], millis.back());
}

} // namespace

int main(int, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int presses = argv[1] ? std::max(1, std::atoi(argv[1])) : 5;
    TApplication application(argv[0]);

    for (int length : {1'000, 100'000, 1'000'000}) {
        phystest::TestRun run;
        std::vector<double> program, floor;
        {
            TForm1 form(run);
            program = timeKeys(&form, form.Edit1, length, presses);
        }
        {
            SameWorkWindow window(run);
            floor = timeKeys(&window, window.names[0], length, presses);
        }
        if (program.empty() || floor.empty()) {
            std::fprintf(stderr, "a field did not come back to %d characters\n", length);
            return 1;
        }
        report("phystest", length, program);
        report("samework", length, floor);
    }
    return 0;
}
