#include "form1.h"

#include "accessibility.h"
#include "controls.h"
#include "cursors.h"
#include "grading.h"
#include "testrun.h"

#include <QFontMetrics>

using namespace controls;

// Hidden until the last answer is scored.
void TForm1::makeResultView()
{
    // The sentence the count ends. Wrapping measures within the current width, so the width is
    // set once the caption is.
    Label2 = makeLabel(this, QStringLiteral("Label2"), {123, 176},
                       QStringLiteral("Из 10 предложенных вопросов вы ответили на"), -19);
    Label2->resize(232, 48);
    Label2->setWordWrap(true);
    // The words before the grade.
    Label1 = makeLabel(this, QStringLiteral("Label1"), {176, 253}, QStringLiteral("Ваша оценка - "),
                       -19);
    // The count of right answers, beside the sentence's last line wherever the font breaks it.
    const int lastLineTop =
        Label2->y() + Label2->height() - QFontMetrics(Label2->font()).lineSpacing();
    Label3 = makeLabel(this, QStringLiteral("Label3"), {376, lastLineTop}, {}, -24);
    // The grade.
    Label6 = makeLabel(this, QStringLiteral("Label6"), {320, 253}, QStringLiteral("Label6"), -24);
    // The heading with the person's name.
    Label11 = makeLabel(this, QStringLiteral("Label11"), {48, 112},
                        QStringLiteral("Результат тестирования -"), -19);
    readAsHeading(Label11);
    for (TLabel *label : {Label2, Label1, Label3, Label6, Label11})
        label->hide();
    for (TLabel *label : {Label2, Label3})
        label->setCursor(crHandPoint);
}

void TForm1::Button10Click(TObject *Sender)
{
    if (!answersQuestionOnShow(Sender))
        return;
    scoreSelectedOption();
    // The focus leaves the pressed button for the window before the result comes up: a reader
    // goes to the heading as it changes only from the window.
    Button10->hide();
    Label11->show();
    Label11->setCaption(QString::fromStdString(phystest::resultHeading(m_run.registrant())));
    Label2->show();
    Label3->show();
    Memo1->hide();
    for (TRadioButton *option : radioButtons())
        option->hide();
    Label1->show();
    Label6->show();
    Label3->setCaption(QString::number(m_run.correctCount()));
    if (const auto grade = phystest::gradeFor(m_run.correctCount()))
        Label6->setCaption(QString::fromStdString(*grade));
    // One utterance, in sentences, with the count kept to the sentence it ends.
    announce(Label11, QStringLiteral("%1. %2 %3. %4%5")
                          .arg(Label11->displayedCaption().trimmed(), Label2->displayedCaption(),
                               Label3->displayedCaption(), Label1->displayedCaption(),
                               Label6->displayedCaption()));
}
