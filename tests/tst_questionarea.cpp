/*
 * Clicks and types its way through the ten questions on a live form and checks what appears:
 * stems, options, message boxes, focus, and the count, grade and heading at the end. The driver
 * sends the input, a MessageBoxCloser records and dismisses the boxes, and the expected texts and
 * right options come from the question bank. Every test works on the driver that init() starts and
 * cleanup() stops, so a test always begins at question 1 with nothing selected. A test that gives
 * a wrong or empty answer needs its closer in place before the press that opens the box.
 */
#include "formdriver.h"
#include "ink.h"
#include "messageboxcloser.h"
#include "questionbank.h"
#include "testmain.h"

#include <QAccessible>
#include <QTest>

#include <optional>

using Dismiss = MessageBoxCloser::Dismiss;
// The options clicked on each question, in order; the last one is the answer, none for none.
using Answers = QList<QList<int>>;

// QTest::addColumn and QFETCH carry values by their meta type, so the enum has to be declared as
// one. Answers needs no such line, because Qt handles a QList of a known type by itself.
Q_DECLARE_METATYPE(Dismiss)

namespace {

// Taken from the bank, so rewording a message there does not break the tests. Questions are
// numbered from 1 here and in rightOption().
QString messageOf(int number)
{
    return QString::fromStdString(phystest::questionAt(number).wrongAnswerMessage);
}

int rightOption(int number)
{
    return phystest::questionAt(number).correctOption;
}

// Answers with the right option for the first `right` questions and a wrong one after.
Answers rightThenWrong(int right)
{
    // The wrong option is the one after the right one, going round from 5 to 1: a right option 4
    // gives 4 % 5 + 1 = 5, and 5 gives 5 % 5 + 1 = 1. It therefore stays within 1 to 5 and can
    // never equal the right one.
    Answers answers;
    for (int k = 1; k <= 10; ++k)
        answers << QList<int>{k <= right ? rightOption(k) : rightOption(k) % 5 + 1};
    return answers;
}

} // namespace

// Qt Test runs the private slots as tests, and a slot whose name ends in _data supplies the rows
// for the slot named without it. The functions above the slots are plain helpers.
class TestQuestionArea : public QObject
{
    Q_OBJECT

    FormDriver driver;
    // A reference to the driver's pointer, not to the form it holds, so it still fits if the
    // driver puts another form there. It is declared after driver because it binds to driver's
    // member.
    const std::unique_ptr<TForm1> &form = driver.form;

    // Returns 1 to 5, the numbering of correctOption, or 0 when nothing is selected.
    int checkedOption() const
    {
        const auto options = driver.form->radioButtons();
        for (int i = 0; i < 5; ++i)
            if (options[i]->isChecked())
                return i + 1;
        return 0;
    }
    // The order is fixed: options, next buttons, then the memo. Two calls can therefore be
    // compared with ==, which tells whether the same widgets are showing but nothing about their
    // contents.
    QList<const QWidget *> visibleQuestionArea() const
    {
        QList<const QWidget *> shown;
        for (const QWidget *w : driver.form->radioButtons())
            if (w->isVisible())
                shown << w;
        for (const QWidget *w : driver.form->nextButtons())
            if (w->isVisible())
                shown << w;
        if (form->Memo1->isVisible())
            shown << form->Memo1;
        return shown;
    }

private slots:
    void init() { QVERIFY(driver.start()); }
    void cleanup()
    {
        driver.stop();
        // A form or box left behind by one test fails here, before it can take the focus or the
        // clicks of the next.
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    void fullRun_data()
    {
        // Count and grade are text because they are compared with label captions. The rows stand
        // on both sides of each change of grade: 10 and 9, 9 and 8, 7 and 6.
        QTest::addColumn<Answers>("answers");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("grade");
        QTest::newRow("all right") << rightThenWrong(10) << "10"
                                   << "5";
        QTest::newRow("nine right") << rightThenWrong(9) << "9"
                                    << "4";
        QTest::newRow("eight right") << rightThenWrong(8) << "8"
                                     << "3";
        QTest::newRow("seven right") << rightThenWrong(7) << "7"
                                     << "3";
        QTest::newRow("six right") << rightThenWrong(6) << "6"
                                   << "2";
        QTest::newRow("none right") << rightThenWrong(0) << "0"
                                    << "2";
        // Answers(10) is a list of ten empty lists, one for each question, not a list holding the
        // number 10.
        QTest::newRow("nothing selected") << Answers(10) << "0"
                                          << "2";
        // The person may change the selection; only the last one counts.
        Answers changed = rightThenWrong(10);
        // Indexes start at 0, so this is question 3, which ends on the right option. The next line
        // is question 6, which ends on a wrong one, leaving nine right out of ten.
        changed[2] = {1, rightOption(3)};
        changed[5] = {rightOption(6), rightOption(6) % 5 + 1};
        QTest::newRow("selection changed before pressing") << changed << "9"
                                                           << "4";
    }
    void fullRun()
    {
        QFETCH(Answers, answers);
        QFETCH(QString, count);
        QFETCH(QString, grade);
        MessageBoxCloser closer;
        QStringList expectedMessages;
        for (int k = 1; k <= 10; ++k) {
            QCOMPARE(form->Memo1->toPlainText(), stemOf(k));
            QCOMPARE(form->RadioButton5->text(),
                     QString::fromStdString(phystest::questionAt(k).options[4]));
            // Also shows that the choice made on the previous question was cleared.
            QCOMPARE(checkedOption(), 0); // every question comes up with none selected
            // Five options, the stem and a single next button. The size alone would accept any
            // next button, so the line after checks that it is the k-th.
            QCOMPARE(visibleQuestionArea().size(), 7);
            QVERIFY(driver.form->nextButtons()[k - 1]->isVisible());

            const QList<int> &clicked = answers[k - 1];
            for (int option : clicked)
                driver.selectOption(option);
            // 0 for no click agrees with checkedOption(), and since it is no option's number it
            // also counts as wrong below.
            const int choice = clicked.isEmpty() ? 0 : clicked.last();
            QCOMPARE(checkedOption(), choice);
            // A right answer brings no box, while a wrong or missing one brings its question's
            // message. With nothing selected all ten messages are expected.
            if (choice != rightOption(k))
                expectedMessages << messageOf(k);
            driver.pressNext();
            // The button just pressed is hidden with its question, and the focus must not pass to
            // another control, or a repeated Enter or Space could act on it.
            QCOMPARE(FormDriver::focusName(), QStringLiteral("(none)"));
        }
        QStringList messages;
        for (const auto &box : closer.seen) {
            messages << box.text;
            QCOMPARE(box.caption, QStringLiteral("tst_questionarea"));
        }
        // Comparing whole lists checks the texts, their order and their number together, so a
        // surplus box fails too.
        QCOMPARE(messages, expectedMessages);

        QCOMPARE(form->Label3->caption(), count);
        QCOMPARE(form->Label6->caption(), grade);
        // Nobody registered, so three empty names are joined by two blanks. With the blank after
        // the dash that leaves three at the end.
        QCOMPARE(form->Label11->caption(), QStringLiteral("Результат тестирования -   "));
        for (const TLabel *label :
             {form->Label11, form->Label2, form->Label3, form->Label1, form->Label6})
            QVERIFY(label->isVisible());
        QVERIFY(visibleQuestionArea().isEmpty());
        // Both the count and the grade are measured with Label3's font, so the check on Label6
        // also fails if its font comes to differ in width.
        const QFontMetrics big(form->Label3->font());
        QCOMPARE(form->Label3->width(), big.horizontalAdvance(count));
        QCOMPARE(form->Label6->width(), big.horizontalAdvance(grade));
        QCOMPARE(form->Label11->width(),
                 QFontMetrics(form->Label11->font()).horizontalAdvance(form->Label11->caption()));
    }

    void boxComesWhileTheQuestionIsOnShow_data()
    {
        QTest::addColumn<Dismiss>("how");
        QTest::newRow("Enter") << Dismiss::Enter;
        QTest::newRow("Esc") << Dismiss::Escape;
        QTest::newRow("its button") << Dismiss::Click;
        QTest::newRow("its close box") << Dismiss::CloseBox;
    }
    void boxComesWhileTheQuestionIsOnShow()
    {
        QFETCH(Dismiss, how);
        for (int k = 1; k <= 10; ++k) {
            // A new closer for each question starts with an empty list, which is why one box is
            // expected each time and seen[0] is the current one.
            MessageBoxCloser closer(how);
            // Starts false, so the test also fails if the callback never runs. The callback only
            // notes the result, because a failing QVERIFY inside a lambda would return from the
            // lambda and not from the test.
            bool asBefore = false;
            closer.whileShown = [&](QWidget *) {
                asBefore = form->Memo1->toPlainText() == stemOf(k) && checkedOption() == 3 &&
                           driver.form->nextButtons()[k - 1]->isVisible() &&
                           !form->Label11->isVisible();
            };
            driver.selectOption(3); // never the right one
            driver.pressNext();
            QCOMPARE(closer.seen.size(), 1);
            QVERIFY2(asBefore, "question and choice stay until the box is dismissed");
            QCOMPARE(closer.seen[0].text, messageOf(k));
            // After question 10 no further stem comes up; the result heading checked below the
            // loop takes its place.
            if (k < 10) {
                QCOMPARE(form->Memo1->toPlainText(), stemOf(k + 1));
                QCOMPARE(checkedOption(), 0);
            }
        }
        QVERIFY(form->Label11->isVisible());
    }

    void keyboard()
    {
        MessageBoxCloser closer;
        // At start the first next button has the focus: Enter scores question 1 at once.
        QCOMPARE(FormDriver::focusName(), QStringLiteral("Button1"));
        driver.key(Qt::Key_Return);
        // Nothing was selected, so the press counts as a wrong answer and brings a box. The same
        // holds for question 2 further down, hence two boxes by then.
        QCOMPARE(closer.seen.size(), 1);
        QCOMPARE(driver.run->currentQuestion(), 2);
        // Then no control has the focus, so Enter and Space do nothing.
        QCOMPARE(FormDriver::focusName(), QStringLiteral("(none)"));
        driver.key(Qt::Key_Return);
        driver.key(Qt::Key_Space);
        QCOMPARE(driver.run->currentQuestion(), 2);
        // One Tab reaches the new next button; Space presses it.
        driver.key(Qt::Key_Tab);
        QCOMPARE(FormDriver::focusName(), QStringLiteral("Button2"));
        driver.key(Qt::Key_Space);
        QCOMPARE(driver.run->currentQuestion(), 3);
        QCOMPARE(closer.seen.size(), 2);
        // Esc presses nothing.
        driver.key(Qt::Key_Escape);
        QCOMPARE(driver.run->currentQuestion(), 3);
    }

    // The second press lands on question 2 with nothing selected. It is scored as wrong and moves
    // on to question 3, so a double click costs an answer: one right, one box, and that box is
    // question 2's.
    void secondClickAfterARightAnswerScoresTheNextQuestion()
    {
        MessageBoxCloser closer;
        driver.selectOption(rightOption(1));
        driver.pressNext();
        driver.pressNext();
        QCOMPARE(driver.run->correctCount(), 1);
        QCOMPARE(driver.run->currentQuestion(), 3);
        QCOMPARE(closer.seen.size(), 1);
        QCOMPARE(closer.seen[0].text, messageOf(2));
    }

    // A hidden next button is still in the accessibility tree, where readers are refused its
    // press; a click that reaches it all the same, as a queued or programmatic one would, is
    // refused by its handler.
    void pressingAHiddenNextButtonChangesNothing_data()
    {
        // The number of questions answered before the press; pressed is the number of the button,
        // also from 1. With 9 and 9, question 10 is open and its predecessor's button is pressed;
        // with 10 and 10 the test is over and no next button shows.
        QTest::addColumn<int>("answered");
        QTest::addColumn<int>("pressed");
        QTest::addColumn<bool>("byReader");
        for (const bool byReader : {true, false}) {
            const char *way = byReader ? "reader" : "click";
            QTest::addRow("%s, the one just used", way) << 1 << 1 << byReader;
            QTest::addRow("%s, a later one", way) << 0 << 5 << byReader;
            QTest::addRow("%s, the last at question 1", way) << 0 << 10 << byReader;
            QTest::addRow("%s, the ninth at question 10", way) << 9 << 9 << byReader;
            QTest::addRow("%s, the last after the end", way) << 10 << 10 << byReader;
        }
    }
    void pressingAHiddenNextButtonChangesNothing()
    {
        QFETCH(int, answered);
        QFETCH(int, pressed);
        QFETCH(bool, byReader);
        MessageBoxCloser closer;
        for (int k = 1; k <= answered; ++k) {
            // Right answers only, so that no box comes from the preparation and the count of right
            // answers equals answered.
            driver.selectOption(rightOption(k));
            driver.pressNext();
        }
        const int question = driver.run->currentQuestion();
        const QList<const QWidget *> shown = visibleQuestionArea();
        TButton *button = driver.form->nextButtons()[pressed - 1];
        // If the button were showing, the press would rightly count and the comparisons below
        // would mean nothing.
        QVERIFY(!button->isVisible());
        if (byReader) {
            QAccessible::queryAccessibleInterface(button)->actionInterface()->doAction(
                QAccessibleActionInterface::pressAction());
            // Qt carries out an accessible press as an animated click: the button goes down at
            // once and clicks when it comes up. Waiting for that lets a click that was not refused
            // take effect before the state is compared.
            QTRY_VERIFY(!button->isDown());
        } else {
            button->click();
        }
        QCOMPARE(driver.run->currentQuestion(), question);
        QCOMPARE(driver.run->correctCount(), answered);
        QCOMPARE(visibleQuestionArea(), shown);
        QVERIFY(closer.seen.isEmpty());
    }

    void panelCoversPartOfTheArea()
    {
        MessageBoxCloser closer;
        // Covered: the middle of an option and the top right of the next button.
        driver.clickAt({400, 240});
        driver.clickAt({200, 363});
        // The panel must take both clicks and pass neither to the control beneath it.
        QCOMPARE(checkedOption(), 0);
        QCOMPARE(driver.run->currentQuestion(), 1);
        // Uncovered: both ends of an option, the next button's lower part.
        driver.clickAt({700, 240});
        // The same height as the first click that did nothing, but 300 pixels further right,
        // beyond the panel.
        QCOMPARE(checkedOption(), 3);
        driver.clickAt({80, 280});
        QCOMPARE(checkedOption(), 4);
        driver.clickAt({200, 380});
        // Option 4, chosen last, is the right one for question 1, so the press scores and brings
        // no box.
        QCOMPARE(driver.run->correctCount(), 1);
        QCOMPARE(closer.seen.size(), 0);
    }

    void typedStemIsReplaced()
    {
        // Nothing here reads the closer, but pressing next without a selection opens a box that
        // has to be dismissed.
        MessageBoxCloser closer;
        driver.click(form->Memo1);
        QTest::keyClicks(form->Memo1, QStringLiteral("a note"));
        driver.key(Qt::Key_Return);
        QVERIFY(form->Memo1->toPlainText().contains(QStringLiteral("a note\n")));
        QCOMPARE(driver.run->currentQuestion(), 1); // Enter in the box is a line break
        driver.pressNext();
        // The whole text is replaced, so nothing typed carries over to the next question.
        QCOMPARE(form->Memo1->toPlainText(), stemOf(2));
        QVERIFY(form->Memo1->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff);
    }

    void headingShowsTheNamesAsStoredAtTheEnd_data()
    {
        // The heading is the caption as stored and shown is what gets drawn. They differ only in
        // the row with ampersands, where a single one is dropped and a double one is drawn as one:
        // "A&B R&&D x" appears as "AB R&D x".
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("shown");
        QTest::newRow("never registered")
            << QStringList{"", "", ""} << "Результат тестирования -   "
            << "Результат тестирования -   ";
        QTest::newRow("empty first name")
            << QStringList{"Иванов", "", "Петрович"} << "Результат тестирования - Иванов  Петрович"
            << "Результат тестирования - Иванов  Петрович";
        QTest::newRow("ampersands")
            << QStringList{"A&B", "R&&D", "x"} << "Результат тестирования - A&B R&&D x"
            << "Результат тестирования - AB R&D x";
    }
    void headingShowsTheNamesAsStoredAtTheEnd()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, heading);
        QFETCH(QString, shown);
        MessageBoxCloser closer;
        // Sets the names directly on the run, without the panel's fields and button. It has to
        // come before the tenth press, when the heading is composed.
        driver.run->registerNames(names[0].toStdString(), names[1].toStdString(),
                                  names[2].toStdString());
        for (int k = 1; k <= 10; ++k)
            driver.pressNext();
        QCOMPARE(form->Label11->caption(), heading);
        // Measured from the drawn text: the stored caption would come out too wide by the
        // ampersands that are not drawn.
        QCOMPARE(form->Label11->width(),
                 QFontMetrics(form->Label11->font()).horizontalAdvance(shown));
    }

    // What a person sees: the count stands to the right of the sentence's last line, level
    // with it, and the grade beside its caption.
    void resultViewAsSeen()
    {
        MessageBoxCloser closer;
        for (int k = 1; k <= 10; ++k) {
            driver.selectOption(rightOption(k));
            driver.pressNext();
        }
        // The panel is still up because nobody registered, and it would cover the count and the
        // grade in the picture.
        form->Panel1->hide();
        const QImage shot = form->grab().toImage();
        const QImage picture = form->Image1->grab().toImage();
        const auto ink = [&](const QRect &area) {
            return inkBox(shot, picture, area);
        };
        const QRect sentence = form->Label2->geometry();
        const int line = QFontMetrics(form->Label2->font()).lineSpacing();
        // A strip one line high along the bottom of the label. QRect::bottom() is the last row
        // inside, hence the + 1: with bottom 99 and a line of 20 the strip covers rows 80 to 99.
        const QRect lastLine = ink({sentence.left(), sentence.bottom() - line + 1, 250, line});
        const QRect count = ink(form->Label3->geometry());
        // An empty rectangle has its right edge at -1, so without this check the comparisons below
        // could pass on text that was never drawn.
        QVERIFY(!lastLine.isEmpty() && !count.isEmpty());
        QVERIFY2(count.left() > lastLine.right(), "count right of the sentence");
        // Together with the check before it, this keeps the gap between 1 and 39 pixels.
        QVERIFY2(count.left() - lastLine.right() < 40, "count beside the sentence");
        QVERIFY2(qAbs(count.bottom() - lastLine.bottom()) <= 3, "count on the last line");
        QVERIFY(ink(form->Label6->geometry()).left() > ink(form->Label1->geometry()).right());
        QVERIFY(form->Label2->cursor().shape() == Qt::PointingHandCursor);
    }
};

PHYSTEST_MAIN(TestQuestionArea)
#include "tst_questionarea.moc"
