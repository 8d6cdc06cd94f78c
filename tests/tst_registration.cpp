/*
 * Checks the registration panel: what its OK button, Button11, accepts, what the run stores, and
 * how the names reach the result heading. Names go into the three fields by setText(), by typing
 * or by pasting, and pressing the button copies them to the run. If one is empty a box appears and
 * the panel stays; otherwise the panel disappears. The heading is composed when the tenth question
 * is finished, so the tests depend on whether a registration comes before or after finishTest().
 */
#include "formdriver.h"
#include "messageboxcloser.h"
#include "testmain.h"
#include "testrun.h"

#include <QClipboard>
#include <QTest>

namespace {

const QString incomplete = QString::fromUtf8(phystest::missingNamesMessage);

} // namespace

class TestRegistration : public QObject
{
    Q_OBJECT

    FormDriver driver;
    const std::unique_ptr<TForm1> &form = driver.form;

    // Takes exactly three names, in the order surname, first name, patronymic; stored() returns
    // them in the same order, so the two lists can be compared directly. The focus stays where it
    // was.
    void fill(const QStringList &names) const
    {
        form->Edit1->setText(names[0]);
        form->Edit2->setText(names[1]);
        form->Edit3->setText(names[2]);
    }
    QStringList stored() const
    {
        const auto &names = driver.run->registrant();
        return {QString::fromStdString(names.surname), QString::fromStdString(names.firstName),
                QString::fromStdString(names.patronymic)};
    }
    // No option is selected, so each press counts as wrong and opens a box. The caller must have a
    // MessageBoxCloser alive.
    void finishTest() const
    {
        for (int k = 1; k <= 10; ++k)
            driver.pressNext();
    }

private slots:
    void init() { QVERIFY(driver.start()); }
    void cleanup()
    {
        driver.stop();
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    void pressingOk_data()
    {
        // Only a truly empty field is refused. Blanks are not trimmed, so " " passes and is stored
        // as it is.
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("all three") << QStringList{"Иванов", "Иван", "Иванович"} << true;
        QTest::newRow("blanks count as filled") << QStringList{" ", " ", "  "} << true;
        QTest::newRow("no patronymic") << QStringList{"Иванов", "Иван", ""} << false;
        QTest::newRow("no first name") << QStringList{"Иванов", "", "Иванович"} << false;
        QTest::newRow("no surname") << QStringList{"", "Иван", "Иванович"} << false;
        QTest::newRow("only a surname") << QStringList{"Иванов", "", ""} << false;
        QTest::newRow("all empty") << QStringList{"", "", ""} << false;
    }
    void pressingOk()
    {
        QFETCH(QStringList, names);
        QFETCH(bool, accepted);
        MessageBoxCloser closer;
        fill(names);
        driver.click(form->Button11);

        QCOMPARE(stored(), names); // stored whether or not they pass
        QCOMPARE(form->Panel1->isVisible(), !accepted);
        if (accepted) {
            QVERIFY(closer.seen.isEmpty());
            // The button that had the focus is hidden along with the panel, and no other control
            // takes the focus over.
            QCOMPARE(FormDriver::focusName(), QStringLiteral("(none)"));
            driver.key(Qt::Key_Tab); // Tab goes to the window's first tab stop
            QCOMPARE(FormDriver::focusName(), QStringLiteral("Button1"));
        } else {
            QCOMPARE(closer.seen.size(), 1);
            QCOMPARE(closer.seen[0].text, incomplete);
            QCOMPARE(closer.seen[0].caption, TApplication::title());
            // After a refusal the person can go on from where they were: the focus stays on the
            // button and the fields keep their text.
            QCOMPARE(FormDriver::focusName(), QStringLiteral("Button11"));
            QCOMPARE(QStringList({form->Edit1->text(), form->Edit2->text(), form->Edit3->text()}),
                     names);
        }
    }

    void completingAfterARefusal()
    {
        MessageBoxCloser closer;
        fill({"Иванов", "Иван", ""});
        driver.click(form->Button11);
        QCOMPARE(closer.seen.size(), 1);
        driver.click(form->Edit3);
        QTest::keyClicks(form->Edit3, QStringLiteral("Ivanovich"));
        driver.key(Qt::Key_Tab);
        QCOMPARE(FormDriver::focusName(), QStringLiteral("Button11"));
        driver.key(Qt::Key_Space);
        // Still the one box from the refusal, so the second press was accepted without a message.
        QCOMPARE(closer.seen.size(), 1);
        QVERIFY(!form->Panel1->isVisible());
        QCOMPARE(stored().last(), QStringLiteral("Ivanovich"));
    }

    void keysInAFieldSubmitNothing()
    {
        MessageBoxCloser closer;
        driver.click(form->Edit1);
        QTest::keyClicks(form->Edit1, QStringLiteral("Ivanov"));
        // Enter must not act as a press of the OK button or of a next button, and Esc must neither
        // close the panel nor clear the field.
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
            driver.key(key);
        QVERIFY(closer.seen.isEmpty());
        QVERIFY(form->Panel1->isVisible());
        // The text is in the field but not in the run, because names are stored only when the
        // button is pressed.
        QCOMPARE(stored(), QStringList({"", "", ""}));
        QCOMPARE(driver.run->currentQuestion(), 1);
        QCOMPARE(form->Edit1->text(), QStringLiteral("Ivanov"));
    }

    void tabIntoAFieldSelectsItsText()
    {
        fill({"Иванов", "Иван", "Иванович"});
        driver.click(form->Edit1);
        driver.key(Qt::Key_Tab);
        QCOMPARE(FormDriver::focusName(), QStringLiteral("Edit2"));
        QCOMPARE(form->Edit2->selectedText(), QStringLiteral("Иван"));
    }

    void headingKeepsTheNamesOfTheEnd()
    {
        MessageBoxCloser closer;
        // The patronymic is missing, so this registration is refused, yet its names are stored and
        // appear in the heading. The empty one leaves a blank at the end of it.
        fill({"Петров", "Пётр", ""});
        driver.click(form->Button11);
        finishTest();
        const QString heading = QStringLiteral("Результат тестирования - Петров Пётр ");
        QCOMPARE(form->Label11->caption(), heading);
        // The panel still lies over the count and the grade.
        QVERIFY(form->Panel1->isVisible());
        QVERIFY(form->Panel1->geometry().contains(form->Label3->geometry()));
        QVERIFY(form->Panel1->geometry().contains(form->Label6->geometry()));
        // childAt() returns the topmost visible child at a point, so this shows that the panel
        // really lies above the label and does not merely share its area.
        QCOMPARE(form->childAt(form->Label3->geometry().center()), form->Panel1);

        // Registering after the end uncovers them and leaves the heading alone.
        fill({"Сидоров", "Сидор", "Сидорович"});
        driver.click(form->Button11);
        QVERIFY(!form->Panel1->isVisible());
        QCOMPARE(form->childAt(form->Label3->geometry().center()), form->Label3);
        // The heading was composed at the end of the test and does not follow later changes,
        // although the run does hold the new names, as the next line checks.
        QCOMPARE(form->Label11->caption(), heading);
        QCOMPARE(stored(), QStringList({"Сидоров", "Сидор", "Сидорович"}));
    }

    // A line break is the one thing changed: it becomes a blank, as the field shows it. The
    // heading stays on its line above the sentence, the count and the grade.
    void anyTextIsTakenWhole_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kept");
        // For names that must come back unchanged. The row is labelled with the first 20
        // characters of the name.
        const auto whole = [](const QString &name) {
            QTest::newRow(qPrintable(name.left(20))) << name << name;
        };
        whole(QStringLiteral("A&B && C&"));
        // The emoji lies outside the 16-bit range and takes two QChars, which must not be
        // separated.
        whole(QStringLiteral("Ива\U0001F600нов"));
        whole(QStringLiteral("שלום عربي"));
        // Letters followed by combining marks: they must not be merged into single precomposed
        // characters.
        whole(QStringLiteral("Йо\u0308 e\u0301"));
        // 1 << 20 is 1,048,576 letters of two bytes each in UTF-8 or UTF-16. That is far beyond
        // the 32,767 characters a QLineEdit takes by default, so a field with that limit would cut
        // the name.
        QTest::newRow("2 MB") << QStringLiteral("Ж").repeated(1 << 20)
                              << QStringLiteral("Ж").repeated(1 << 20);
        // Each line break character becomes its own blank: "\r\n" gives two and "\n" gives one.
        QTest::newRow("three lines") << QStringLiteral("Иванов\r\nИван\nИванович")
                                     << QStringLiteral("Иванов  Иван Иванович");
    }
    void anyTextIsTakenWhole()
    {
        QFETCH(QString, name);
        QFETCH(QString, kept);
        MessageBoxCloser closer;
        // Pasting sends the text through the field's own input handling, where line breaks turn
        // into blanks. It overwrites whatever the clipboard held.
        QGuiApplication::clipboard()->setText(name);
        driver.click(form->Edit1);
        driver.key(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(form->Edit1->text(), kept);
        form->Edit2->setText(QStringLiteral("И"));
        form->Edit3->setText(QStringLiteral("О"));
        driver.click(form->Button11);
        QCOMPARE(stored().first(), kept);
        QVERIFY(!form->Panel1->isVisible());
        finishTest();
        const QString heading = QStringLiteral("Результат тестирования - ");
        // The caption holds the text as stored, so ampersands are compared here undoubled and
        // unremoved.
        QCOMPARE(form->Label11->caption(), heading + kept + QStringLiteral(" И О"));
        const QFontMetrics metrics(form->Label11->font());
        // One line, if perhaps a little taller in a fallback font for emoji or Arabic.
        QVERIFY2(form->Label11->height() < 2 * metrics.height(),
                 qPrintable(QString::number(form->Label11->height())));
        // However long the name or tall its font, the heading must not reach down over the labels
        // of the result.
        for (const TLabel *below : {form->Label2, form->Label3, form->Label1, form->Label6})
            QVERIFY2(!form->Label11->geometry().intersects(below->geometry()),
                     qPrintable(below->objectName()));
    }
};

PHYSTEST_MAIN(TestRegistration)
#include "tst_registration.moc"
