// Times a press of the next button, from the mouse release that clicks it until the next
// question is on the window's surface, over many fresh windows on the offscreen platform,
// in the program's window and in the same window written straight on Qt Widgets. Every press
// answers right, so no message box comes up inside the measured interval.
//
// Usage: bench_next [WINDOWS]
// WINDOWS fresh windows (default 200) go through nine presses for each way of measuring;
// one line is printed per way: "<name> <median µs> <p90 µs> <presses>", the first window's
// with its worst instead of the p90. Exits non-zero when a window did not end up where nine
// right answers lead.

#include "application.h"
#include "form1.h"
#include "formdriver.h"
#include "questionbank.h"
#include "sameworkwindow.h"
#include "testrun.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

class PaintCounter : public QObject
{
public:
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

struct Way
{
    const char *name;
    // The same press in the same window written straight on Qt Widgets, the floor.
    bool floor;
    // The registration panel overlaps the options until names are accepted, so every change
    // to them repaints it too; a person who registers first never pays for that.
    bool registered;
    // Once the press has been handled and painted, the whole window is repainted on top: an
    // upper bound.
    bool whole;
    std::vector<double> micros;
};

// What a run goes through, in either window.
struct Controls
{
    QPlainTextEdit *memo;
    std::array<QAbstractButton *, 5> options;
    QAbstractButton *lastNext;
    QWidget *panel;
    std::array<QLineEdit *, 3> names;
    QAbstractButton *ok;
};

// Either window's options, as the buttons they are.
template <class Option>
std::array<QAbstractButton *, 5> asButtons(const std::array<Option *, 5> &options)
{
    std::array<QAbstractButton *, 5> buttons;
    std::copy(options.begin(), options.end(), buttons.begin());
    return buttons;
}

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // Nearest rank.
    const auto rank = static_cast<std::size_t>(fraction * double(values.size()) + 0.999999);
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void clickAt(QWidget *window, QPoint inWindow)
{
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, inWindow);
}

// One window through nine right answers; false if it did not get to question 10.
bool pressThrough(QWidget *form, const Controls &controls, const phystest::TestRun &run, Way &way)
{
    form->show();
    if (!QTest::qWaitForWindowActive(form))
        return false;
    settle();

    if (way.registered) {
        const char16_t *names[] = {u"Иванов", u"Иван", u"Иванович"};
        for (int i = 0; i < 3; ++i)
            controls.names[i]->setText(QString::fromUtf16(names[i]));
        clickAt(form, controls.ok->mapTo(form, controls.ok->rect().center()));
        settle();
        if (controls.panel->isVisible())
            return false;
    }

    // Every stem differs from the one before (options may not), and one pass of the repaint
    // manager paints all that the press made dirty: once the stem is painted, so is the rest.
    PaintCounter memoPaints;
    controls.memo->viewport()->installEventFilter(&memoPaints);

    for (int question = 1; question <= 9; ++question) {
        // Where FormDriver clicks, clear of the panel; the next buttons all lie in one place.
        QAbstractButton *right = controls.options[phystest::questionAt(question).correctOption - 1];
        clickAt(form, optionPoint(right));
        settle();
        if (!right->isChecked())
            return false;

        const QPoint nextPoint = nextButtonPoint(controls.lastNext);
        QTest::mousePress(form->windowHandle(), Qt::LeftButton, {}, nextPoint);
        settle();
        const int memoBefore = memoPaints.count;
        const auto start = Clock::now();
        // The release clicks the button; QTest processes the events it posted, the repaint
        // among them.
        QTest::mouseRelease(form->windowHandle(), Qt::LeftButton, {}, nextPoint);
        if (way.whole)
            form->repaint();
        // Bounded, in case the repaint did not come with the click.
        for (int round = 0; round < 100 && memoPaints.count == memoBefore; ++round)
            QCoreApplication::processEvents();
        const auto end = Clock::now();
        if (memoPaints.count == memoBefore)
            return false;
        way.micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }

    return run.currentQuestion() == 10 && run.correctCount() == 9 &&
           controls.lastNext->isVisible() && !QApplication::activeModalWidget();
}

bool runWindow(Way &way)
{
    phystest::TestRun run;
    bool arrived;
    if (way.floor) {
        SameWorkWindow window(run);
        arrived = pressThrough(&window,
                               {window.memo, asButtons(window.options), window.next[9],
                                window.panel, window.names, window.ok},
                               run, way);
    } else {
        TForm1 form(run);
        arrived = pressThrough(&form,
                               {form.Memo1,
                                asButtons(form.radioButtons()),
                                form.Button10,
                                form.Panel1,
                                {form.Edit1, form.Edit2, form.Edit3},
                                form.Button11},
                               run, way);
    }
    settle();
    return arrived;
}

} // namespace

int main(int, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int windows = argv[1] ? std::max(1, std::atoi(argv[1])) : 200;
    TApplication application(argv[0]);

    // The first window's presses meet glyphs never drawn before, as a person's single run
    // does; they are reported apart, with their worst instead of the 90th percentile.
    Way cold{"cold", false, false, false, {}};
    Way ways[] = {
        {"panel", false, false, false, {}},      {"registered", false, true, false, {}},
        {"floor-panel", true, false, false, {}}, {"floor-registered", true, true, false, {}},
        {"whole", false, false, true, {}},
    };
    if (!runWindow(cold)) {
        std::fprintf(stderr, "the first window did not reach question 10\n");
        return 1;
    }
    // The ways take turns window by window so that none gets the warmer part of the run.
    for (int window = 0; window < windows; ++window) {
        for (Way &way : ways) {
            if (!runWindow(way)) {
                std::fprintf(stderr, "a window (%s) did not reach question 10\n", way.name);
                return 1;
            }
        }
    }

    for (const Way &way : ways)
        std::printf("%s %.1f %.1f %zu\n", way.name, percentile(way.micros, 0.5),
                    percentile(way.micros, 0.9), way.micros.size());
    std::printf("%s %.1f %.1f %zu\n", cold.name, percentile(cold.micros, 0.5),
                percentile(cold.micros, 1.0), cold.micros.size());
    return 0;
}
