/*
 * Drives the whole program with random events that can be repeated from a seed, and checks its
 * rules after each one. For every event the loop in randomEvents takes a snapshot, sets up a
 * closer for message boxes, lets randomEvent act and hands the earlier snapshot and the boxes seen
 * to violation. When a life is over, closeWindow ends it and the next one starts with a new form.
 * All choices come from one generator, so the order and number of draws are part of what a seed
 * means.
 */
#include "emptyclipboard.h"
#include "formdriver.h"
#include "messageboxcloser.h"
#include "questionbank.h"
#include "testmain.h"
#include "testrun.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QDialog>
#include <QTest>
#include <QTimer>

#include <random>

using Dismiss = MessageBoxCloser::Dismiss;

namespace {

// Each program life takes the test to its end plus a few events, or stops at the cap; a seed
// goes through as many lives as its events fill.
constexpr int eventsPerSeed = 2500;
// A test that finishes on the last of these events still gets its tail, so a life can reach 440
// events. The 2500 events of a seed therefore fill at least six lives.
constexpr int maxEventsPerLife = 400;
constexpr int maxEventsAfterTheEnd = 40;
// Far above what any event takes, even under the sanitizers; only a box nobody dismissed
// lasts this long.
constexpr int stuckMs = 5000;

const QString incomplete = QString::fromUtf8(phystest::missingNamesMessage);

// One seed to replay, with every event logged.
QString replaySeed()
{
    // An unset variable gives an empty string, which selects the fixed seeds.
    return qEnvironmentVariable("PHYSTEST_MONKEY_SEED");
}

struct Key
{
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char *name;
};

// Tab must stay first: pressKey falls back on keys[0] when a key would press the exit button.
const Key keys[] = {
    {Qt::Key_Tab, {}, "Tab"},
    {Qt::Key_Backtab, Qt::ShiftModifier, "Backtab"},
    {Qt::Key_Return, {}, "Return"},
    {Qt::Key_Enter, Qt::KeypadModifier, "Enter"},
    {Qt::Key_Space, {}, "Space"},
    {Qt::Key_Escape, {}, "Escape"},
    {Qt::Key_Left, {}, "Left"},
    {Qt::Key_Right, {}, "Right"},
    {Qt::Key_Up, {}, "Up"},
    {Qt::Key_Down, {}, "Down"},
    {Qt::Key_Backspace, {}, "Backspace"},
    {Qt::Key_A, Qt::ControlModifier, "Ctrl+A"},
};

struct Dismissal
{
    Dismiss how;
    const char *name;
};

// One of these is drawn before each event, although most events may open no box, so the draws do
// not depend on what the program does.
const Dismissal dismissals[] = {
    {Dismiss::Enter, "Enter"},
    {Dismiss::Escape, "Esc"},
    {Dismiss::Space, "Space"},
    {Dismiss::Click, "its button"},
    {Dismiss::CloseBox, "its close box"},
};

// Scripts and marks that stress measuring and storing a name: Cyrillic, combining marks,
// right-to-left, CJK, characters outside the BMP, invisible ones.
const std::pair<char32_t, char32_t> unicodeRanges[] = {
    {0x0401, 0x0451}, {0x0300, 0x036F}, {0x05D0, 0x05EA},   {0x0627, 0x064A},
    {0x4E00, 0x4FFF}, {0xA0, 0xFF},     {0x1F600, 0x1F64F}, {0x200B, 0x200F},
};

// Line breaks, the other controls and plain letters, for text sent through the clipboard.
const QString awkwardPieces[] = {
    QStringLiteral("\n"),     QStringLiteral("\r\n"),   QStringLiteral("\r"),
    QStringLiteral("\v"),     QStringLiteral("\f"),     QStringLiteral("\u0085"),
    QStringLiteral("\u2028"), QStringLiteral("\u2029"), QStringLiteral("\t"),
    QStringLiteral("\u0001"), QStringLiteral("\u001b"), QStringLiteral("\u007f"),
    QStringLiteral("Ив"),     QStringLiteral("ab"),     QStringLiteral(" "),
};

bool holdsLineBreak(const QString &text)
{
    // Besides the line feed and the carriage return this covers the vertical tab, the form feed,
    // U+0085 and the two Unicode separators, all of which awkwardPieces sends.
    for (const QChar c : text)
        if (c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == QChar(0x85) ||
            c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return true;
    return false;
}

// Text for the log, its control characters and line breaks written as escapes.
QString escaped(const QString &text)
{
    QString out;
    for (const QChar c : text)
        out += c.category() == QChar::Other_Control || holdsLineBreak(c)
                   ? QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'))
                   : QString(c);
    return out;
}

// The state that violation compares before and after an event. It holds copies, since the run
// itself changes in place.
struct Snapshot
{
    int question;
    int scored;
    int correct;
    bool finished;
    bool panelShown;
};

} // namespace

// Random clicks, keys and text over whole lives of the program, checking after every event
// what must hold whatever a person does.
class TestMonkey : public QObject
{
    Q_OBJECT

    FormDriver driver;
    const std::unique_ptr<TForm1> &form = driver.form;
    std::mt19937 rng;

    // Gives 0 to n - 1, so n must be at least 1. An added, removed or reordered call changes all
    // later events of a seed. The standard leaves the distribution's algorithm to the library, so
    // a seed may play differently with another one.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
    QPoint pointIn(const QRect &area)
    {
        // The offsets stay below width and height, so the point is always inside the area, which
        // must not be empty.
        return area.topLeft() + QPoint(pick(area.width()), pick(area.height()));
    }
    QRect placeOf(const QWidget *control) const
    {
        // geometry() is relative to a control's own parent, so a control inside the panel has to
        // be mapped to the form before it can be clicked there.
        return {control->mapTo(form.get(), QPoint(0, 0)), control->size()};
    }

    Snapshot snapshot() const
    {
        const phystest::TestRun &run = *driver.run;
        const bool finished = run.phase() == phystest::RunPhase::Finished;
        // At question k, k - 1 answers have been scored. After the end the number stays at 10, so
        // the formula would give 9 and the finished case needs its own value.
        return {run.currentQuestion(), finished ? 10 : run.currentQuestion() - 1,
                run.correctCount(), finished, form->Panel1->isVisible()};
    }

    // Callers leave the memo out when they are going to treat the field as a TEdit.
    QList<QWidget *> visibleFields(bool withMemo) const
    {
        QList<QWidget *> fields;
        if (form->Panel1->isVisible())
            fields << form->Edit1 << form->Edit2 << form->Edit3;
        if (withMemo && form->Memo1->isVisible())
            fields << form->Memo1;
        return fields;
    }

    QString click(QPoint at)
    {
        // The exit button ends the program; it is pressed once, at the end of a life.
        Q_ASSERT(!form->Button21->geometry().contains(at));
        driver.clickAt(at);
        return QStringLiteral("click at %1,%2").arg(at.x()).arg(at.y());
    }

    QString pressKey()
    {
        // Rolls 0 to 11 pick one of the twelve keys, and the four further rolls type a random
        // letter, a quarter of all presses.
        const int roll = pick(int(std::size(keys)) + 4);
        if (roll >= int(std::size(keys))) {
            const char letter = char('a' + pick(26));
            QTest::keyClick(form->windowHandle(), letter);
            return QStringLiteral("key %1").arg(letter);
        }
        Key key = keys[roll];
        const bool presses =
            key.key == Qt::Key_Return || key.key == Qt::Key_Enter || key.key == Qt::Key_Space;
        // With the exit button focused, these keys would press it and end the life in the middle
        // of an event, so Tab is sent and logged in their place.
        if (presses && QApplication::focusWidget() == form->Button21)
            key = keys[0];
        driver.key(key.key, key.modifiers);
        return QStringLiteral("key %1").arg(QLatin1StringView(key.name));
    }

    QString typeAscii()
    {
        const QList<QWidget *> fields = visibleFields(true);
        // Without a visible field the event becomes a key press, so it still counts as an event
        // and does something.
        if (fields.isEmpty())
            return pressKey();
        static const QString alphabet = QStringLiteral("abcxyzABCXYZ0129 &.-'");
        QString text;
        for (int n = pick(9); n > 0; --n)
            text += alphabet[pick(alphabet.size())];
        QWidget *field = fields[pick(fields.size())];
        // The click moves the focus into the field first. It goes to the window like a person's
        // click, so it also places the cursor.
        driver.click(field);
        QTest::keyClicks(field, text);
        return QStringLiteral("type \"%1\" into %2").arg(text, field->objectName());
    }

    QString enterUnicode()
    {
        QString text;
        // One text in ten has 500 characters, the others 1 to 12.
        const int length = pick(10) == 0 ? 500 : 1 + pick(12);
        for (int n = 0; n < length; ++n) {
            const auto [first, last] = unicodeRanges[pick(int(std::size(unicodeRanges)))];
            // Both ends of a range are included, hence the added 1. The character is drawn even
            // when an ampersand replaces it on the next line.
            const char32_t c = first + char32_t(pick(int(last - first) + 1));
            text += pick(8) == 0 ? QStringLiteral("&") : QString::fromUcs4(&c, 1);
        }
        const bool paste = pick(2) == 0;
        const QList<QWidget *> fields = visibleFields(paste);
        if (fields.isEmpty())
            return pressKey();
        QWidget *field = fields[pick(fields.size())];
        if (paste) {
            QGuiApplication::clipboard()->setText(text);
            driver.click(field);
            driver.key(Qt::Key_V, Qt::ControlModifier);
        } else {
            // The cast holds because visibleFields(false) returns only the three edits. Setting
            // the text directly also covers a way in that passes neither keys nor the clipboard.
            static_cast<TEdit *>(field)->setText(text);
        }
        return QStringLiteral("%1 \"%2\" into %3")
            .arg(paste ? QStringLiteral("paste") : QStringLiteral("set"), text,
                 field->objectName());
    }

    // Nothing at all, or lines with control characters, pasted by key or middle click.
    QString pasteAwkward()
    {
        const QList<QWidget *> fields = visibleFields(true);
        if (fields.isEmpty())
            return pressKey();
        QString text;
        if (pick(3) == 0) {
            // The clipboard takes ownership of the object, so it is not deleted here.
            QGuiApplication::clipboard()->setMimeData(new NothingOnTheClipboard);
        } else {
            for (int n = 1 + pick(8); n > 0; --n)
                text += awkwardPieces[pick(int(std::size(awkwardPieces)))];
            QGuiApplication::clipboard()->setText(text);
            // A middle click pastes the selection and not the clipboard, so where the platform has
            // a selection both get the same text.
            QGuiApplication::clipboard()->setText(text, QClipboard::Selection);
        }
        QWidget *field = fields[pick(fields.size())];
        driver.click(field);
        const char *how[] = {"Ctrl+V", "Shift+Insert", "middle click"};
        const int way = pick(3);
        if (way == 0)
            driver.key(Qt::Key_V, Qt::ControlModifier);
        else if (way == 1)
            driver.key(Qt::Key_Insert, Qt::ShiftModifier);
        else
            QTest::mouseClick(form->windowHandle(), Qt::MiddleButton, {}, placeOf(field).center());
        const QString what = text.isEmpty() ? QStringLiteral("nothing")
                                            : QStringLiteral("\"%1\"").arg(escaped(text));
        return QStringLiteral("%1 %2 into %3")
            .arg(QLatin1StringView(how[way]), what, field->objectName());
    }

    // The options and the next button by any part of them, covered by the panel or not, the
    // panel's controls and the stem box, besides anywhere at all.
    QString randomEvent()
    {
        // Out of 100 rolls, 25 click anywhere, 20 an option, 8 the next button, 10 a control of
        // the panel and 5 the stem box, while 20 press a key and the last 12 enter text in three
        // ways.
        const int roll = pick(100);
        if (roll < 25) {
            QPoint at;
            // Draws again until the point misses the exit button, which click() requires.
            do
                at = pointIn(form->rect());
            while (form->Button21->geometry().contains(at));
            return click(at);
        }
        if (roll < 45)
            return click(pointIn(driver.form->radioButtons()[pick(5)]->geometry()));
        // The place of Button1 is used whatever the question is, because the click goes to a point
        // of the window and not to a certain button.
        if (roll < 53)
            return click(pointIn(form->Button1->geometry()));
        if (roll < 63) {
            const QWidget *controls[] = {form->Edit1, form->Edit2, form->Edit3, form->Button11};
            return click(pointIn(placeOf(controls[pick(4)])));
        }
        if (roll < 68)
            return click(pointIn(form->Memo1->geometry()));
        if (roll < 88)
            return pressKey();
        if (roll < 93)
            return typeAscii();
        if (roll < 97)
            return enterUnicode();
        return pasteAwkward();
    }

    // Returns the first broken rule as text, or an empty string if all hold. It does not use
    // QVERIFY, which would leave only this method; the caller turns the text into a failure with
    // the seed and the event. A box that got stuck is tested first, since it would upset the later
    // checks.
    QString violation(const Snapshot &before, const QList<MessageBoxCloser::Seen> &boxes,
                      bool stuck) const
    {
        const Snapshot now = snapshot();
        if (stuck)
            return QStringLiteral("a message box was not dismissed");
        if (QApplication::activeModalWidget())
            return QStringLiteral("a modal window is still up");
        if (!form->isVisible())
            return QStringLiteral("the window has closed");
        if (!(0 <= now.correct && now.correct <= now.scored && now.scored <= 10))
            return QStringLiteral("%1 right of %2 scored").arg(now.correct).arg(now.scored);
        const int scored = now.scored - before.scored;
        const int right = now.correct - before.correct;
        // One event may score at most one answer, and the count of right ones may grow only
        // together with it. Neither may ever go down.
        if (scored < 0 || scored > 1 || right < 0 || right > scored)
            return QStringLiteral("one event scored %1, %2 right").arg(scored).arg(right);

        QStringList shownNext;
        for (const TButton *button : driver.form->nextButtons())
            if (button->isVisible())
                shownNext << button->objectName();
        // Exactly one next button may be visible, the one named after the current question, and
        // none after the end.
        const QStringList expectedNext =
            now.finished ? QStringList()
                         : QStringList{QStringLiteral("Button%1").arg(now.question)};
        if (shownNext != expectedNext)
            return QStringLiteral("next buttons shown: %1").arg(shownNext.join(u' '));

        QStringList texts;
        for (const MessageBoxCloser::Seen &box : boxes) {
            if (box.caption != TApplication::title())
                return QStringLiteral("a box captioned \"%1\"").arg(box.caption);
            texts << box.text;
        }
        // A wrong answer is reported once, with the message of the question it answered; the
        // only other box is the refused registration.
        const QString wrongAnswer =
            QString::fromStdString(phystest::questionAt(before.question).wrongAnswerMessage);
        // QStringList(n, text) makes n copies: none after a right answer, one after a wrong
        // answer. The message comes from before.question, because the run has already moved on. If
        // nothing was scored, there may be no box or a single refusal.
        const bool expected = scored == 1 ? texts == QStringList(right ? 0 : 1, wrongAnswer)
                                          : texts.isEmpty() || texts == QStringList{incomplete};
        if (!expected)
            return QStringLiteral("boxes: \"%1\"").arg(texts.join(QStringLiteral("\", \"")));

        for (const TEdit *field : {form->Edit1, form->Edit2, form->Edit3})
            if (holdsLineBreak(field->text()))
                return QStringLiteral("%1 holds a line break").arg(field->objectName());

        const phystest::Registrant &names = driver.run->registrant();
        // The same rule as in registerNames: blanks count as a name, and only an empty text makes
        // the registration incomplete.
        const bool registered =
            !names.surname.empty() && !names.firstName.empty() && !names.patronymic.empty();
        if (now.panelShown && !before.panelShown)
            return QStringLiteral("the registration panel came back");
        // The panel may disappear only in an event that left three filled names and showed no box.
        // Once gone it must stay away, as the test above demands.
        if (!now.panelShown && before.panelShown && (!registered || !texts.isEmpty()))
            return QStringLiteral("the panel closed without a complete registration");
        if (!texts.isEmpty() && texts.first() == incomplete && registered)
            return QStringLiteral("complete names refused");

        // After the end the stem box is hidden and Label3 shows the number of right answers,
        // however many events follow.
        if (now.finished && (form->Memo1->isVisible() || !form->Label3->isVisible() ||
                             form->Label3->caption() != QString::number(now.correct)))
            return QStringLiteral("the result view is not as scored");
        return {};
    }

    // A close request by the exit button or the close box must end the event loop with 0.
    QString closeWindow()
    {
        const bool byExitButton = pick(2) == 0;
        // The timer fires only once exec() below is running, so the request to close reaches a
        // live event loop. The captured locals are still alive then, since exec() returns before
        // this method does.
        QTimer::singleShot(0, form.get(), [&] {
            if (byExitButton) {
                driver.click(form->Button21);
            } else {
                QCloseEvent close;
                QApplication::sendEvent(form->windowHandle(), &close);
            }
        });
        QTimer guard;
        guard.setSingleShot(true);
        // If the window does not end the loop in time, the guard does so with status 1, and the
        // test fails instead of hanging. The guard is local, so it cannot fire after the method
        // has returned.
        connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        guard.start(stuckMs);
        const int status = QApplication::exec();
        const QString how = byExitButton ? QStringLiteral("Выход") : QStringLiteral("close box");
        if (status != 0)
            return QStringLiteral("%1: the event loop returned %2").arg(how).arg(status);
        if (form->isVisible())
            return QStringLiteral("%1: the window stayed").arg(how);
        return {};
    }

private slots:
    // Runs after each row, also when a check has left randomEvents early with the form still up.
    // After a passing row it calls stop() once more on a driver already stopped.
    void cleanup() { driver.stop(); }

    void randomEvents_data()
    {
        QTest::addColumn<QString>("seed");
        // A replay runs its one seed in place of the fixed ones.
        if (const QString replay = replaySeed(); !replay.isEmpty()) {
            QTest::newRow(qPrintable(QStringLiteral("seed ") + replay)) << replay;
            return;
        }
        // Kept as text so that rows and replays are parsed in the same way. The last seed is too
        // large for a signed int but fits 32 unsigned bits.
        for (const char *seed : {"1", "42", "20240611", "3141592653"})
            QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << QString(seed);
    }
    void randomEvents()
    {
        QFETCH(QString, seed);
        bool ok = false;
        const quint32 value = seed.toUInt(&ok);
        QVERIFY2(ok, "PHYSTEST_MONKEY_SEED is not an unsigned 32-bit number");
        // Seeded once per row and not per life, so a later life can only be reached by replaying
        // the earlier ones.
        rng.seed(value);
        const bool replaying = !replaySeed().isEmpty();
        const auto report = [&](int index, const QString &event, const QString &problem) {
            return QStringLiteral("seed %1, event %2 (%3): %4; replay with PHYSTEST_MONKEY_SEED=%1")
                .arg(seed, QString::number(index), event, problem);
        };

        bool stuck = false;
        QTimer watchdog;
        watchdog.setSingleShot(true);
        watchdog.setInterval(stuckMs);
        // An open box runs its own event loop inside the event, and the timer fires there.
        // Rejecting the box lets the event return, and stuck makes violation report it.
        connect(&watchdog, &QTimer::timeout, [&] {
            if (auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                stuck = true;
                box->reject();
            }
        });

        int index = 0;
        while (index < eventsPerSeed) {
            QVERIFY(driver.start());
            int left = maxEventsPerLife;
            bool tailDrawn = false;
            while (left > 0 && index < eventsPerSeed) {
                const Snapshot before = snapshot();
                const Dismissal &dismissal = dismissals[pick(int(std::size(dismissals)))];
                // Has to exist before the event, since a box opened by the event blocks until it
                // is dismissed. It lives for one round, so seen holds only the boxes of this
                // event.
                MessageBoxCloser closer(dismissal.how);
                watchdog.start();
                QString event = randomEvent();
                watchdog.stop();
                const QList<MessageBoxCloser::Seen> boxes = closer.seen;
                if (!boxes.isEmpty() || stuck)
                    event += QStringLiteral(", box by %1").arg(QLatin1StringView(dismissal.name));
                // Logged before the check, so the event that fails is the last one in the log.
                if (replaying)
                    qInfo("%d: %s", index, qPrintable(event));
                const QString problem = violation(before, boxes, stuck);
                QVERIFY2(problem.isEmpty(), qPrintable(report(index, event, problem)));
                ++index;
                --left;
                // Drawn once, when the run finishes, and replaces what was left: a test finished
                // with 300 events to go gets 0 to 40 more.
                if (!tailDrawn && driver.run->phase() == phystest::RunPhase::Finished) {
                    tailDrawn = true;
                    left = pick(maxEventsAfterTheEnd + 1);
                }
            }
            // Also done when the seed has run out of events in the middle of a test, so closing is
            // tried in unfinished states too.
            const QString problem = closeWindow();
            QVERIFY2(problem.isEmpty(),
                     qPrintable(report(index, QStringLiteral("close"), problem)));
            driver.stop();
            // A window left over from this life could receive events meant for the next, or be
            // counted as its modal window.
            QVERIFY(QApplication::topLevelWidgets().isEmpty());
        }
    }
};

PHYSTEST_MAIN(TestMonkey)
#include "tst_monkey.moc"
