/*
 * Pins down the texts of the question bank, the scoring of a run, the registration of names, the
 * result heading and the grades, all without a window. The bank checks read questionAt() and
 * questionBank() directly. The run checks each build their own TestRun, feed it one-based options
 * and compare its phase, question and count after the calls. Results that may be absent go through
 * text(), so one QCOMPARE covers both a message and its absence. A slot whose name ends in _data
 * supplies the rows for the slot named without that ending.
 */
#include "grading.h"
#include "questionbank.h"
#include "testrun.h"

#include <QtTest>

#include <climits>
#include <optional>
#include <stdexcept>
#include <string>

using namespace phystest;

namespace {

// Stands in for an absent result. It must differ from every real message and grade, or a missing
// result would compare equal to a present one.
const QString none = QStringLiteral("(none)");
const QString notAllFilled = QStringLiteral("Вы не заполняли все поля");
const QString wrongPrefix = QStringLiteral("Вы ошиблись! Правильный ответ: ");
// The right option of questions 1 to 10 in order, counted from 1, so entry 0 belongs to question
// 1. It is written out here instead of being read from the bank, so a changed correctOption makes
// the runs fail.
const QList<int> rightOptions = {4, 2, 4, 5, 2, 2, 2, 1, 2, 2};

QString text(const std::string &utf8)
{
    // The sources hold UTF-8, and fromStdString decodes it as such. Comparing as QString also
    // makes a failed QCOMPARE print readable Cyrillic.
    return QString::fromStdString(utf8);
}

// A result as the test data writes it, so that "no message" and a message compare alike.
QString text(const std::optional<std::string> &result)
{
    // The inner call picks the overload for plain strings, since *result is a std::string.
    return result ? text(*result) : none;
}

// The lengths the person sees are characters, not UTF-8 bytes.
qsizetype characters(const QString &s)
{
    // UCS-4 gives one element per code point, so a Cyrillic letter counts once although it takes
    // two bytes in UTF-8.
    return s.toUcs4().size();
}

// 0 stands for "no option button selected".
std::optional<int> selection(int option)
{
    return option == 0 ? std::nullopt : std::optional<int>(option);
}

// Drops the returned messages. The run reaches its end only if the list holds ten entries, and an
// eleventh would make scoreAnswer throw; the callers pass exactly ten.
void finishRun(TestRun &run, const QList<int> &answers)
{
    for (int option : answers)
        run.scoreAnswer(selection(option));
}

} // namespace

class TestLogic : public QObject
{
    Q_OBJECT

private slots:
    void bankShape();
    void questionAtOutsideBankThrows_data();
    void questionAtOutsideBankThrows();
    void textLengths_data();
    void textLengths();
    void textQuirks_data();
    void textQuirks();
    void textsUseOnlyTheirAlphabet();
    void optionTexts_data();
    void optionTexts();
    void wrongAnswerMessages_data();
    void wrongAnswerMessages();

    void run_data();
    void run();
    void scoreAfterFinishedThrows();
    void registerNames_data();
    void registerNames();
    void latestRejectedCallWins();
    void registrationAfterEnd();

    void resultHeading_data();
    void resultHeading();
    void grade_data();
    void grade();
};

void TestLogic::bankShape()
{
    const QuestionBank &bank = questionBank();
    for (int k = 1; k <= 10; ++k) {
        const Question &q = questionAt(k);
        // Compares addresses, not contents: questionAt must hand out the entry of the bank itself,
        // with number k at index k - 1.
        QCOMPARE(&q, &bank[k - 1]);
        QCOMPARE(q.number, k);
        // Only the first question has a stem of three lines, and the rows of textLengths index all
        // three.
        QCOMPARE(q.stemLines.size(), k == 1 ? 3u : 1u);
        // The stem carries its own number, with no blank after the point.
        const QString prefix = QString::number(k) + u'.';
        const QString stem = text(q.stemLines.front());
        QVERIFY2(stem.startsWith(prefix) && !stem.at(prefix.size()).isSpace(), qPrintable(stem));
        // Tested before anything uses correctOption - 1 as an index into the five options.
        QVERIFY(q.correctOption >= 1 && q.correctOption <= 5);
        for (const std::string &option : q.options)
            QVERIFY(!option.empty());
        const QString message = text(q.wrongAnswerMessage);
        // Only the frame of the message is checked here; wrongAnswerMessages compares the full
        // wording.
        QVERIFY2(message.startsWith(wrongPrefix) && message.endsWith(u';'), qPrintable(message));
    }
}

void TestLogic::questionAtOutsideBankThrows_data()
{
    // Numbers start at 1, so 0 is already outside, and 11 is the first one past the ten questions.
    QTest::addColumn<int>("number");
    QTest::newRow("zero") << 0;
    QTest::newRow("one past the last") << 11;
    QTest::newRow("negative") << -1;
}

void TestLogic::questionAtOutsideBankThrows()
{
    QFETCH(int, number);
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, questionAt(number));
}

void TestLogic::textLengths_data()
{
    // The lengths are counted independently of the texts, because a doubled or trailing blank is
    // easy to miss when reading. For example, the message of question 5 has 88 characters: 31 for
    // the common prefix, 1 for the further blank and 56 for the answer with its semicolon.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("length");
    const Question &q1 = questionAt(1);
    QTest::newRow("q1 stem line 1, two blanks after the dash, trailing blank")
        << text(q1.stemLines[0]) << 63;
    QTest::newRow("q1 stem line 2, trailing blank") << text(q1.stemLines[1]) << 63;
    QTest::newRow("q1 stem line 3") << text(q1.stemLines[2]) << 40;
    QTest::newRow("q5 message, two blanks after the colon")
        << text(questionAt(5).wrongAnswerMessage) << 88;
    QTest::newRow("q8 option 5, a lone hyphen") << text(questionAt(8).options[4]) << 1;
    QTest::newRow("q9 option 5, trailing blank") << text(questionAt(9).options[4]) << 39;
    const Question &q10 = questionAt(10);
    QTest::newRow("q10 option 1, trailing blank") << text(q10.options[0]) << 24;
    QTest::newRow("q10 option 3, trailing blank") << text(q10.options[2]) << 35;
    QTest::newRow("q10 option 4, trailing blank") << text(q10.options[3]) << 21;
}

void TestLogic::textLengths()
{
    QFETCH(QString, text);
    QFETCH(int, length);
    // Counts code points, so a row's number is what a reader would count by hand, blanks included.
    QCOMPARE(characters(text), length);
}

void TestLogic::textQuirks_data()
{
    // Each fragment repeats an oddity of the text exactly as it is stored. The misspellings are
    // part of the expected text, so correcting one in the bank makes its row fail.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("fragment");
    QTest::addColumn<bool>("atEnd");
    QTest::newRow("q1 two blanks after the dash")
        << text(questionAt(1).stemLines[0]) << QStringLiteral("тока -  прибор") << false;
    QTest::newRow("q2 keeps ё") << text(questionAt(2).stemLines[0]) << QStringLiteral("2.Лёгкое ")
                                << false;
    QTest::newRow("q4 misspells элекктрона")
        << text(questionAt(4).stemLines[0]) << QStringLiteral("три элекктрона.") << false;
    QTest::newRow("q8 stem ends with a point, not a colon")
        << text(questionAt(8).stemLines[0]) << QStringLiteral("геометрической тени.") << true;
    QTest::newRow("q8 option 5 is a hyphen-minus")
        << text(questionAt(8).options[4]) << QStringLiteral("-") << true;
    // The letter in this fragment is the Latin one. textsUseOnlyTheirAlphabet lets it through as
    // its single exception, so this row is what proves it is there.
    QTest::newRow("q9 Latin n") << text(questionAt(9).stemLines[0])
                                << QStringLiteral(" n=1,5 в вакуум?:") << true;
    QTest::newRow("q10 Latin n") << text(questionAt(10).stemLines[0]) << QStringLiteral(" n=2?:")
                                 << true;
    QTest::newRow("q10 option 3 is the angle of incidence")
        << text(questionAt(10).options[2]) << QStringLiteral("Изменение зависит от угла падения; ")
        << true;
    QTest::newRow("q10 option 4 keeps ё")
        << text(questionAt(10).options[3]) << QStringLiteral("Остаётся неизменной; ") << true;
    QTest::newRow("q10 option 5 misspells завист")
        << text(questionAt(10).options[4])
        << QStringLiteral("Изменение завист от угла преломления.") << true;
}

void TestLogic::textQuirks()
{
    QFETCH(QString, text);
    QFETCH(QString, fragment);
    QFETCH(bool, atEnd);
    // With atEnd set, anything after the fragment fails the row, so a lost or added trailing blank
    // shows up. Without it the fragment may stand anywhere in the text.
    QVERIFY2(atEnd ? text.endsWith(fragment) : text.contains(fragment), qPrintable(text));
}

// A Latin look-alike typed for a Cyrillic letter reads the same but is another text.
void TestLogic::textsUseOnlyTheirAlphabet()
{
    // Answers true or false instead of using QVERIFY itself, because that macro leaves only the
    // function it stands in, and here it would leave the lambda with no value.
    const auto check = [](const std::string &utf8) {
        for (char32_t c : text(utf8).toUcs4()) {
            // The range from А to я is U+0410 to U+044F. Both forms of ё lie outside it, at U+0451
            // and U+0401, and need their own tests.
            const bool cyrillic = (c >= U'А' && c <= U'я') || c == U'ё' || c == U'Ё';
            // Digits, blanks and punctuation pass as ASCII. Of the Latin letters only the small n
            // passes, so a Latin o or c inside a Russian word is caught.
            const bool ascii = c < 0x80 && !(QChar::isLetter(c) && c != U'n');
            if (!cyrillic && !ascii)
                return false;
        }
        return true;
    };
    // Walks the bank itself, so stems, options and messages are all covered without a row for
    // each.
    for (const Question &q : questionBank()) {
        for (const std::string &line : q.stemLines)
            QVERIFY2(check(line), line.c_str());
        for (const std::string &option : q.options)
            QVERIFY2(check(option), option.c_str());
        QVERIFY2(check(q.wrongAnswerMessage), q.wrongAnswerMessage.c_str());
    }
}

void TestLogic::optionTexts_data()
{
    // The lists carry the stored punctuation, trailing blanks and misspellings. Some entries end
    // in a blank, such as option 5 of question 9 and option 1 of question 10, and they must keep
    // it to match.
    QTest::addColumn<int>("number");
    QTest::addColumn<QStringList>("options");
    QTest::newRow("q1") << 1
                        << QStringList{"Инерция", "Электризация", "Трение",
                                       "Электромагнитная индукция", "Испарение"};
    QTest::newRow("q2") << 2
                        << QStringList{"отталкиваться от магнита;", "притягиваться к магниту;",
                                       "неподвижным;",
                                       "сначала отталкиваться, затем притягиваться;",
                                       "сначала притягиваться, затем отталкиваться."};
    QTest::newRow("q3") << 3 << QStringList{"Фарадей", "Максвелл", "Лебедев", "Герц", "Планк"};
    QTest::newRow("q4") << 4
                        << QStringList{"Только первый;", "Только второй;", "Только третий;",
                                       "Второй и третий;", "Все три электрона."};
    QTest::newRow("q5") << 5
                        << QStringList{"В результате дифракции волн;",
                                       "В результате отражения от ионосферы и поверхности Земли;",
                                       "В результате отражения от Луны;",
                                       "В результате интерференции волн;",
                                       "В результате поляризации волн."};
    QTest::newRow("q6") << 6
                        << QStringList{"Уменьшится в 4 раза;", "Уменьшится в 2 раза;",
                                       "Увеличится в 4 раза;", "Увеличится в 2 раза;",
                                       "Не изменится."};
    QTest::newRow("q7") << 7
                        << QStringList{"Увеличится в 2 раза;", "Уменьшится в 2 раза;",
                                       "Увеличится в 4 раза;", "Уменьшится в 4 раза;",
                                       "Не изменится."};
    // The fifth option is a lone hyphen that fills the place, since this question has only four
    // real answers. It can still be chosen, and run_data scores it as wrong.
    QTest::newRow("q8") << 8 << QStringList{"Только 1", "Только 2", "1 и 2", "Ни 1, ни 2", "-"};
    QTest::newRow("q9") << 9
                        << QStringList{"Увеличится в 1,5 раза;", "Уменьшится в 1,5 раза;",
                                       "Останется неизменной;",
                                       "Изменение зависит от угла падения;",
                                       "Изменение зависит от угла преломления. "};
    QTest::newRow("q10") << 10
                         << QStringList{"Увеличивается в 2 раза; ", "Уменьшается в 2 раза;",
                                        "Изменение зависит от угла падения; ",
                                        "Остаётся неизменной; ",
                                        "Изменение завист от угла преломления."};
}

// Every option in its place: a swap of two options would score the right text as wrong.
void TestLogic::optionTexts()
{
    QFETCH(int, number);
    QFETCH(QStringList, options);
    const Question &q = questionAt(number);
    QStringList shown;
    for (const std::string &option : q.options)
        shown << text(option);
    // Comparing whole lists checks the number of options as well as their order, and a failure
    // names the first index that differs.
    QCOMPARE(shown, options);
}

void TestLogic::wrongAnswerMessages_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("message");
    // Tells whether the message is exactly the common prefix followed by the text of the right
    // option. Where it is false, a message built from the option would differ from the stored one.
    QTest::addColumn<bool>("repeatsOption");
    const auto row = [](const char *name, int number, const char *message, bool repeatsOption) {
        QTest::newRow(name) << number << QString::fromUtf8(message) << repeatsOption;
    };
    row("q1 adds a semicolon", 1, "Вы ошиблись! Правильный ответ: Электромагнитная индукция;",
        false);
    row("q2 repeats the option", 2, "Вы ошиблись! Правильный ответ: притягиваться к магниту;",
        true);
    row("q3 adds a semicolon", 3, "Вы ошиблись! Правильный ответ: Герц;", false);
    row("q4 semicolon for the point", 4, "Вы ошиблись! Правильный ответ: Все три электрона;",
        false);
    // The string holds two blanks after the colon, while the option starts without one, so this
    // message cannot be built from the prefix and the option.
    row("q5 a further blank", 5,
        "Вы ошиблись! Правильный ответ:  В результате отражения от ионосферы и поверхности "
        "Земли;",
        false);
    row("q6 repeats the option", 6, "Вы ошиблись! Правильный ответ: Уменьшится в 2 раза;", true);
    row("q7 repeats the option", 7, "Вы ошиблись! Правильный ответ: Уменьшится в 2 раза;", true);
    row("q8 adds a semicolon", 8, "Вы ошиблись! Правильный ответ: Только 1;", false);
    row("q9 repeats the option", 9, "Вы ошиблись! Правильный ответ: Уменьшится в 1,5 раза;", true);
    // The option says "Уменьшается" and the message "Уменьшится", so they differ although they
    // name the same answer.
    row("q10 another form of the verb", 10, "Вы ошиблись! Правильный ответ: Уменьшится в 2 раза;",
        false);
}

void TestLogic::wrongAnswerMessages()
{
    QFETCH(int, number);
    QFETCH(QString, message);
    QFETCH(bool, repeatsOption);
    const Question &q = questionAt(number);
    QCOMPARE(text(q.wrongAnswerMessage), message);
    // correctOption counts from 1 and the options from 0: for question 2 the value 2 picks
    // options[1], "притягиваться к магниту;".
    const QString built = wrongPrefix + text(q.options[q.correctOption - 1]);
    // Both outcomes are tested, so a row fails as well when a message starts to match its option
    // unexpectedly.
    QCOMPARE(message == built, repeatsOption);
}

void TestLogic::run_data()
{
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("grade");
    // Question numbers counted from 1. In each row their number and count add up to 10, because a
    // question left unanswered is also wrong.
    QTest::addColumn<QList<int>>("wrongQuestions");
    const QList<int> all = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    QTest::newRow("all right") << rightOptions << 10 << "5" << QList<int>{};
    QTest::newRow("nine right, the hyphen chosen in q8")
        << QList<int>{4, 2, 4, 5, 2, 2, 2, 5, 2, 2} << 9 << "4" << QList<int>{8};
    QTest::newRow("eight right") << QList<int>{1, 2, 4, 5, 2, 2, 2, 1, 2, 1} << 8 << "3"
                                 << QList<int>{1, 10};
    QTest::newRow("seven right, the last three unanswered")
        << QList<int>{4, 2, 4, 5, 2, 2, 2, 0, 0, 0} << 7 << "3" << QList<int>{8, 9, 10};
    QTest::newRow("six right") << QList<int>{0, 0, 4, 5, 2, 2, 2, 1, 0, 0} << 6 << "2"
                               << QList<int>{1, 2, 9, 10};
    // The parentheses matter: QList<int>(10, 1) is ten ones, while braces would make a list of 10
    // and 1. Only question 8 has option 1 as its right answer, which gives a count of 1.
    QTest::newRow("first option everywhere")
        << QList<int>(10, 1) << 1 << "2" << QList<int>{1, 2, 3, 4, 5, 6, 7, 9, 10};
    QTest::newRow("no option selected anywhere") << QList<int>(10, 0) << 0 << "2" << all;
    // Option 5 is followed by option 1, as in question 4. The row would score if the options were
    // compared one place off.
    QTest::newRow("the option after the right one everywhere")
        << QList<int>{5, 3, 5, 1, 3, 3, 3, 2, 3, 3} << 0 << "2" << all;
}

// The whole pass, as the window drives it, with a registration between two answers.
void TestLogic::run()
{
    QFETCH(QList<int>, answers);
    QFETCH(int, count);
    QFETCH(QString, grade);
    QFETCH(QList<int>, wrongQuestions);

    TestRun run;
    int right = 0;
    for (int k = 1; k <= 10; ++k) {
        QCOMPARE(run.phase(), RunPhase::Questioning);
        QCOMPARE(run.currentQuestion(), k);
        const QString expected =
            wrongQuestions.contains(k) ? text(questionAt(k).wrongAnswerMessage) : none;
        // Comparing with none when the answer is right also proves that no message comes back in
        // that case.
        QCOMPARE(text(run.scoreAnswer(selection(answers[k - 1]))), expected);
        // The comparison adds 1 for a right answer and 0 for a wrong one, which gives the expected
        // count after each step and not just at the end.
        right += expected == none;
        QCOMPARE(run.correctCount(), right);
        // By now the fifth answer has moved the run on to question 6. Registering must neither
        // move it again nor touch the count.
        if (k == 5) {
            QCOMPARE(text(run.registerNames("Иванов", "Иван", "Иванович")), none);
            QCOMPARE(run.currentQuestion(), 6);
            QCOMPARE(run.correctCount(), right);
        }
    }
    QCOMPARE(run.phase(), RunPhase::Finished);
    // The number stays at 10 after the last answer and does not become 11, so a finished run is
    // known by its phase and not by its question.
    QCOMPARE(run.currentQuestion(), 10);
    QCOMPARE(run.correctCount(), count);
    QCOMPARE(text(gradeFor(run.correctCount())), grade);
    // The namespace is needed because the slot resultHeading hides the free function inside this
    // class.
    QCOMPARE(text(phystest::resultHeading(run.registrant())),
             QStringLiteral("Результат тестирования - Иванов Иван Иванович"));
}

void TestLogic::scoreAfterFinishedThrows()
{
    TestRun run;
    finishRun(run, rightOptions);
    // Registered after the end, so the loop below can show that a throwing call leaves the names
    // alone too.
    run.registerNames("Иванов", "Иван", "Иванович");
    // The right option of the last question and no option: neither may count or move the run.
    for (std::optional<int> option : {std::optional<int>(2), std::optional<int>()}) {
        // Runs twice, so the second call also shows that the first throw left the run finished.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, run.scoreAnswer(option));
        QCOMPARE(run.correctCount(), 10);
        QCOMPARE(run.currentQuestion(), 10);
        QCOMPARE(run.phase(), RunPhase::Finished);
        QCOMPARE(text(run.registrant().surname), QStringLiteral("Иванов"));
    }
}

void TestLogic::registerNames_data()
{
    // A name is refused only when it is empty. A single blank counts as filled, and what was typed
    // is kept without trimming.
    QTest::addColumn<QString>("surname");
    QTest::addColumn<QString>("firstName");
    QTest::addColumn<QString>("patronymic");
    QTest::addColumn<QString>("result");
    QTest::newRow("all filled") << "Иванов"
                                << "Иван"
                                << "Иванович" << none;
    QTest::newRow("blank names pass") << " "
                                      << " "
                                      << " " << none;
    QTest::newRow("kept as typed, no trim or case change") << "  иВАНОВ"
                                                           << "Иван "
                                                           << "x" << none;
    QTest::newRow("empty surname") << ""
                                   << "Иван"
                                   << "Иванович" << notAllFilled;
    QTest::newRow("empty first name") << "Иванов"
                                      << ""
                                      << "Иванович" << notAllFilled;
    QTest::newRow("empty patronymic") << "Иванов"
                                      << "Иван"
                                      << "" << notAllFilled;
    QTest::newRow("all empty") << ""
                               << ""
                               << "" << notAllFilled;
}

void TestLogic::registerNames()
{
    QFETCH(QString, surname);
    QFETCH(QString, firstName);
    QFETCH(QString, patronymic);
    QFETCH(QString, result);

    TestRun run;
    // Earlier names, so that an empty text is seen to replace a stored one.
    run.registerNames("Петров", "Пётр", "Петрович");
    QCOMPARE(text(run.registerNames(surname.toStdString(), firstName.toStdString(),
                                    patronymic.toStdString())),
             result);
    // The names are compared in the refused rows too: a refused call still stores all three texts,
    // replacing the earlier ones even with an empty one.
    QCOMPARE(text(run.registrant().surname), surname);
    QCOMPARE(text(run.registrant().firstName), firstName);
    QCOMPARE(text(run.registrant().patronymic), patronymic);
    // Neither an accepted nor a refused registration moves the run, so it still stands at the
    // first question with nothing scored.
    QCOMPARE(run.phase(), RunPhase::Questioning);
    QCOMPARE(run.currentQuestion(), 1);
    QCOMPARE(run.correctCount(), 0);
}

void TestLogic::latestRejectedCallWins()
{
    TestRun run;
    QCOMPARE(text(run.registerNames("", "", "")), notAllFilled);
    // This call sets a patronymic and the next one clears it again, so a mix of names from
    // different calls would show in the heading.
    QCOMPARE(text(run.registerNames("Сидоров", "", "Петрович")), notAllFilled);
    QCOMPARE(text(run.registerNames("Петров", "Пётр", "")), notAllFilled);
    // Ten times 0 means no option selected anywhere, which still brings the run to its end.
    finishRun(run, QList<int>(10, 0));
    // The empty patronymic leaves the blank before it at the end of the heading.
    QCOMPARE(text(phystest::resultHeading(run.registrant())),
             QStringLiteral("Результат тестирования - Петров Пётр "));
}

void TestLogic::registrationAfterEnd()
{
    TestRun run;
    // Unlike scoreAnswer, registerNames is still accepted in the finished phase, and it applies
    // the same rule about empty names.
    finishRun(run, rightOptions);
    QCOMPARE(text(run.registerNames("Иванов", "", "Иванович")), notAllFilled);
    QCOMPARE(text(run.registrant().surname), QStringLiteral("Иванов"));
    // An empty string and a null QString compare equal, so this passes for a stored empty name.
    QCOMPARE(text(run.registrant().firstName), QString());
    QCOMPARE(text(run.registerNames("Петров", "Пётр", "Петрович")), none);
    QCOMPARE(text(run.registrant().firstName), QStringLiteral("Пётр"));
    // Two registrations after the end, one refused and one accepted, must not reopen the run or
    // change its result.
    QCOMPARE(run.phase(), RunPhase::Finished);
    QCOMPARE(run.currentQuestion(), 10);
    QCOMPARE(run.correctCount(), 10);
}

void TestLogic::resultHeading_data()
{
    QTest::addColumn<QString>("surname");
    QTest::addColumn<QString>("firstName");
    QTest::addColumn<QString>("patronymic");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<int>("length");
    const QString bare = QStringLiteral("Результат тестирования -");
    // One blank stands before each name, even an empty one: 24 characters up to the hyphen and 3
    // blanks make 27. With a blank as each name the row below has 6 blanks and 30 characters.
    QTest::newRow("never registered") << ""
                                      << ""
                                      << "" << bare + QString(3, u' ') << 27;
    QTest::newRow("one blank in each name") << " "
                                            << " "
                                            << " " << bare + QString(6, u' ') << 30;
    QTest::newRow("empty patronymic") << "Петров"
                                      << "Пётр"
                                      << ""
                                      << "Результат тестирования - Петров Пётр " << 37;
    // 24 characters, three separating blanks and names of 8, 4 and 8 letters make 47.
    QTest::newRow("all three names") << "Сидорова"
                                     << "Анна"
                                     << "Павловна"
                                     << "Результат тестирования - Сидорова Анна Павловна" << 47;
}

void TestLogic::resultHeading()
{
    QFETCH(QString, surname);
    QFETCH(QString, firstName);
    QFETCH(QString, patronymic);
    QFETCH(QString, heading);
    QFETCH(int, length);
    // Filled by position, so the order of the members of Registrant matters here: swapped members
    // would swap the names in the heading.
    const Registrant registrant{surname.toStdString(), firstName.toStdString(),
                                patronymic.toStdString()};
    const QString actual = text(phystest::resultHeading(registrant));
    QCOMPARE(actual, heading);
    // Checks the typed heading as well as the result, because blanks at its end are hard to count
    // by eye.
    QCOMPARE(characters(actual), length);
}

void TestLogic::grade_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("grade");
    // The rows stand at the edges where the grade changes: 6 still gives "2", 7 and 8 give "3", 9
    // gives "4" and 10 gives "5". A count below 0 or above 10 gives no grade, and the extreme
    // values of int show that this holds without overflow.
    QTest::newRow("lowest int") << INT_MIN << none;
    QTest::newRow("negative") << -1 << none;
    QTest::newRow("none right") << 0 << "2";
    QTest::newRow("six right") << 6 << "2";
    QTest::newRow("seven right") << 7 << "3";
    QTest::newRow("eight right") << 8 << "3";
    QTest::newRow("nine right") << 9 << "4";
    QTest::newRow("ten right") << 10 << "5";
    QTest::newRow("above ten") << 11 << none;
    QTest::newRow("highest int") << INT_MAX << none;
}

void TestLogic::grade()
{
    QFETCH(int, count);
    QFETCH(QString, grade);
    QCOMPARE(text(gradeFor(count)), grade);
}

// Runs the slots without an application object, which is enough because they need neither widgets
// nor an event loop.
QTEST_APPLESS_MAIN(TestLogic)

#include "tst_logic.moc"
