#include "form1.h"

#include "accessibility.h"
#include "questionbank.h"
#include "showmessage.h"
#include "testrun.h"

#include <optional>

void TForm1::Button1Click(TObject *)
{
    nextButtonClick();
}
void TForm1::Button2Click(TObject *)
{
    nextButtonClick();
}
void TForm1::Button3Click(TObject *)
{
    nextButtonClick();
}
void TForm1::Button4Click(TObject *)
{
    nextButtonClick();
}
void TForm1::Button5Click(TObject *)
{
    nextButtonClick();
}
void TForm1::Button6Click(TObject *)
{
    nextButtonClick();
}
void TForm1::Button7Click(TObject *)
{
    nextButtonClick();
}
void TForm1::Button8Click(TObject *)
{
    nextButtonClick();
}
void TForm1::Button9Click(TObject *)
{
    nextButtonClick();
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

void TForm1::nextButtonClick()
{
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
