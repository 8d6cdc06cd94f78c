/*
 * Carries the test from question to question. The window's constructor fills the controls made
 * here with the current question; each press of a next button then scores the selection, swaps
 * that button for its successor and loads the next question into the same memo and options. The
 * run object holds the position and the score, and the order of the button array ties question
 * numbers to buttons.
 */
#include "form1.h"

#include "accessibility.h"
#include "controls.h"
#include "cursors.h"
#include "questionbank.h"
#include "showmessage.h"
#include "testrun.h"

#include <optional>

using namespace controls;

void TForm1::makeOptionsAndNextButtons()
{
    int number = 0;
    // Pointers to members let one loop fill the named fields that radioButtons() reads later. The
    // tops are 40 apart: option 1 lies at 112 + 40 = 152, option 5 at 312.
    for (auto field : {&TForm1::RadioButton1, &TForm1::RadioButton2, &TForm1::RadioButton3,
                       &TForm1::RadioButton4, &TForm1::RadioButton5}) {
        ++number;
        TRadioButton *option = makeControl<TRadioButton>(
            this, QStringLiteral("RadioButton%1").arg(number), {72, 112 + 40 * number, 641, 17});
        option->setColors(clHotLight, clWhite);
        option->setCursor(crHandPoint);
        this->*field = option;
    }

    using Handler = void (TForm1::*)(TObject *);
    const std::pair<TButton * TForm1::*, Handler> next[] = {
        {&TForm1::Button1, &TForm1::Button1Click}, {&TForm1::Button2, &TForm1::Button2Click},
        {&TForm1::Button3, &TForm1::Button3Click}, {&TForm1::Button4, &TForm1::Button4Click},
        {&TForm1::Button5, &TForm1::Button5Click}, {&TForm1::Button6, &TForm1::Button6Click},
        {&TForm1::Button7, &TForm1::Button7Click}, {&TForm1::Button8, &TForm1::Button8Click},
        {&TForm1::Button9, &TForm1::Button9Click}, {&TForm1::Button10, &TForm1::Button10Click},
    };
    number = 0;
    for (auto [field, handler] : next) {
        TButton *button = makeButton(this, QStringLiteral("Button%1").arg(++number),
                                     {160, 360, 70, 25}, QStringLiteral("Далее  >>"));
        button->setCursor(crHandPoint);
        // All ten buttons share one rectangle, so just one may be visible at a time; the first
        // question's starts shown.
        button->setVisible(field == &TForm1::Button1);
        onClick(button, this, handler);
        this->*field = button;
    }
}

// Must run before the first showQuestion, which uses both controls made here.
void TForm1::makeStem()
{
    Memo1 = makeControl<TMemo>(this, QStringLiteral("Memo1"), {64, 48, 601, 89});
    Memo1->setFont(screenFont(windowFace, -16));

    BitBtn1 = makeButton<TBitBtn>(this, QStringLiteral("BitBtn1"), {584, 21, 75, 25},
                                  QStringLiteral("BitBtn1"));
    BitBtn1->hide();
    onClick(BitBtn1, this, &TForm1::BitBtn1Click);
}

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

// Options count from 1 for the run: a check at index 2 is passed as 3. With nothing checked, the
// optional goes in empty.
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

// The phase is tested first, so the question number is used as an index only while questions are
// being asked. At question 3 the match is index 2, Button3.
bool TForm1::answersQuestionOnShow(TObject *nextButton) const
{
    return m_run.phase() == phystest::RunPhase::Questioning &&
           nextButton == nextButtons()[m_run.currentQuestion() - 1];
}

void TForm1::nextButtonClick(TObject *sender)
{
    if (!answersQuestionOnShow(sender))
        return;
    // Taken before scoring, so the steps below do not depend on whether scoring moves the run on.
    // For 3, Button3 at index 2 is hidden, Button4 at index 3 is shown and question 4 is loaded.
    // The value must stay below 10, or the successor's index would pass the array's end; the tenth
    // button therefore has its own handler.
    const int answered = m_run.currentQuestion();
    scoreSelectedOption();
    const auto buttons = nextButtons();
    buttons[answered - 1]->hide();
    buttons[answered]->show();
    showQuestion(phystest::questionAt(answered + 1));
}

void TForm1::showQuestion(const phystest::Question &question)
{
    // Lines are appended below, so the previous stem has to go first.
    Memo1->clear();
    for (const std::string &line : question.stemLines)
        Memo1->appendPlainText(QString::fromStdString(line));
    const auto options = radioButtons();
    for (std::size_t i = 0; i < options.size(); ++i)
        options[i]->setText(QString::fromStdString(question.options[i]));
    // Clearing the selection is the hidden BitBtn1's handler; a click runs it, so that an
    // error in it is reported as any handler's is.
    BitBtn1->click();
    // A reader reaching the box is told which question it holds, and reads from its start.
    const QString holds = QStringLiteral("Вопрос %1 из 10").arg(question.number);
    Memo1->setAccessibleName(holds);
    Memo1->moveCursor(QTextCursor::Start);
    announce(Memo1, holds + QStringLiteral(". ") + Memo1->toPlainText());
}

// Without this, the choice made for one question would still be checked, and be scored, for the
// next.
void TForm1::BitBtn1Click(TObject *)
{
    for (TRadioButton *option : radioButtons())
        option->deselect();
}
