// Times a press of the next button, from the mouse release that clicks it until the next
// question is on the window's surface, over many fresh windows on the offscreen platform.
// Every press answers right, so no message box comes up inside the measured interval.
//
// Usage: bench_next [WINDOWS]
// WINDOWS fresh windows (default 200) go through nine presses for each way of measuring;
// one line is printed per way: "<name> <median µs> <p90 µs> <presses>", the first window's
// with its worst instead of the p90. Exits non-zero when a window did not end up where nine
// right answers lead.

#include "application.h"
#include "form1.h"
#include "questionbank.h"
#include "testrun.h"

#include <QApplication>
#include <QEvent>
#include <QTest>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Where FormDriver presses the visible next button: its lower left part, clear of the panel.
const QPoint nextButtonPoint(163, 380);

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
    // The registration panel overlaps the options until names are accepted, so every change
    // to them repaints it too; a person who registers first never pays for that.
    bool registered;
    // Once the press has been handled and painted, the whole window is repainted on top: an
    // upper bound.
    bool whole;
    std::vector<double> micros;
};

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
bool runWindow(Way &way)
{
    phystest::TestRun run;
    auto form = std::make_unique<TForm1>(run);
    form->show();
    if (!QTest::qWaitForWindowActive(form.get()))
        return false;
    settle();

    if (way.registered) {
        form->Edit1->setText(QStringLiteral("Иванов"));
        form->Edit2->setText(QStringLiteral("Иван"));
        form->Edit3->setText(QStringLiteral("Иванович"));
        clickAt(form.get(), form->Button11->mapTo(form.get(), form->Button11->rect().center()));
        settle();
        if (form->Panel1->isVisible())
            return false;
    }

    // Every stem differs from the one before (options may not), and one pass of the repaint
    // manager paints all that the press made dirty: once the stem is painted, so is the rest.
    PaintCounter memoPaints;
    form->Memo1->viewport()->installEventFilter(&memoPaints);
    const std::array<TRadioButton *, 5> options = {form->RadioButton1, form->RadioButton2,
                                                   form->RadioButton3, form->RadioButton4,
                                                   form->RadioButton5};

    for (int question = 1; question <= 9; ++question) {
        // By the option's left end, as FormDriver does: the panel never covers it.
        TRadioButton *right = options[phystest::questionAt(question).correctOption - 1];
        clickAt(form.get(), right->geometry().topLeft() + QPoint(20, 8));
        settle();
        if (!right->isChecked())
            return false;

        QTest::mousePress(form->windowHandle(), Qt::LeftButton, {}, nextButtonPoint);
        settle();
        const int memoBefore = memoPaints.count;
        const auto start = Clock::now();
        // The release clicks the button; QTest processes the events it posted, the repaint
        // among them.
        QTest::mouseRelease(form->windowHandle(), Qt::LeftButton, {}, nextButtonPoint);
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

    const bool arrived = run.currentQuestion() == 10 && run.correctCount() == 9 &&
                         form->Button10->isVisible() && !QApplication::activeModalWidget();
    form.reset();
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
    Way cold{"cold", false, false, {}};
    Way ways[] = {
        {"panel", false, false, {}},
        {"registered", true, false, {}},
        {"whole", false, true, {}},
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
