#include "form1.h"

#include "accessibility.h"
#include "grading.h"
#include "testrun.h"

void TForm1::Button10Click(TObject *Sender)
{
    if (!answersQuestionOnShow(Sender))
        return;
    scoreSelectedOption();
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
    Button10->hide();
    // One utterance, in sentences, with the count kept to the sentence it ends.
    announce(Label11, QStringLiteral("%1. %2 %3. %4%5")
                          .arg(Label11->displayedCaption().trimmed(), Label2->displayedCaption(),
                               Label3->displayedCaption(), Label1->displayedCaption(),
                               Label6->displayedCaption()));
}
