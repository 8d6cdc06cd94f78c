#include "form1.h"

#include "accessibility.h"
#include "questionbank.h"
#include "showmessage.h"
#include "testrun.h"

#include <optional>

void TForm1::Button1Click(TObject *Sender)
{
    nextButtonClick(Sender);
}
void TForm1::Button2Click(TObject *Sender)
{
    nextButtonClick(Sender);
}
void TForm1::Button3Click(TObject *Sender)
{
    nextButtonClick(Sender);
}
void TForm1::Button4Click(TObject *Sender)
{
    nextButtonClick(Sender);
}
void TForm1::Button5Click(TObject *Sender)
{
    nextButtonClick(Sender);
}
void TForm1::Button6Click(TObject *Sender)
{
    nextButtonClick(Sender);
}
void TForm1::Button7Click(TObject *Sender)
{
    nextButtonClick(Sender);
}
void TForm1::Button8Click(TObject *Sender)
{
    nextButtonClick(Sender);
}
void TForm1::Button9Click(TObject *Sender)
{
    nextButtonClick(Sender);
}

void TForm1::scoreSelectedOption()
{
    std::optional<int> selected;
    const auto options = radioButtons();
    for (std::size_t i = 0; i < options.size(); ++i) {
        if (options[i]->isChecked())
            selected = int(i) + 1;
    }
    // The box is modal: question k and the person's choice stay on show until it is dismissed.
    // The pressed next button is hidden right after it, so the focus is not to come back to it.
    if (const auto message = m_run.scoreAnswer(selected))
        ShowMessage(QString::fromStdString(*message), MessageKind::Plain, FocusAfter::None);
}

bool TForm1::answersQuestionOnShow(TObject *nextButton) const
{
    return m_run.phase() == phystest::RunPhase::Questioning &&
           nextButton == nextButtons()[m_run.currentQuestion() - 1];
}

void TForm1::nextButtonClick(TObject *sender)
{
    if (!answersQuestionOnShow(sender))
        return;
    const int answered = m_run.currentQuestion();
    scoreSelectedOption();
    const auto buttons = nextButtons();
    buttons[answered - 1]->hide();
    buttons[answered]->show();
    showQuestion(phystest::questionAt(answered + 1));
}

void TForm1::showQuestion(const phystest::Question &question)
{
    Memo1->clear();
    for (const std::string &line : question.stemLines)
        Memo1->appendPlainText(QString::fromStdString(line));
    const auto options = radioButtons();
    for (std::size_t i = 0; i < options.size(); ++i)
        options[i]->setText(QString::fromStdString(question.options[i]));
    BitBtn1->click();
    announce(Memo1,
             QStringLiteral("Вопрос %1 из 10. ").arg(question.number) + Memo1->toPlainText());
}

void TForm1::BitBtn1Click(TObject *)
{
    for (TRadioButton *option : radioButtons())
        option->deselect();
}
