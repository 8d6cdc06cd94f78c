#pragma once

#include "bitbtn.h"
#include "button.h"
#include "edit.h"
#include "form.h"
#include "image.h"
#include "label.h"
#include "memo.h"
#include "panel.h"
#include "radiobutton.h"

#include <array>

namespace phystest {
class TestRun;
struct Question;
} // namespace phystest

// The test window. Its controls are created in their start states when it is; the
// run of the test lives outside the window, which only shows it.
class TForm1 : public TForm
{
public:
    explicit TForm1(phystest::TestRun &run);

    // At 96 pixels per inch; fixed.
    static constexpr QSize ClientSize{755, 492};

    TRadioButton *RadioButton1;
    TRadioButton *RadioButton2;
    TRadioButton *RadioButton3;
    TRadioButton *RadioButton4;
    TRadioButton *RadioButton5;
    TButton *Button1;
    TButton *Button2;
    TButton *Button3;
    TButton *Button4;
    TButton *Button5;
    TButton *Button6;
    TButton *Button7;
    TButton *Button8;
    TButton *Button9;
    TButton *Button10;
    TButton *Button21;
    TMemo *Memo1;
    TBitBtn *BitBtn1;
    TImage *Image1;
    TLabel *Label4;
    TLabel *Label5;
    TLabel *Label2;
    TLabel *Label1;
    TLabel *Label3;
    TLabel *Label6;
    TPanel *Panel1;
    TLabel *Label7;
    TLabel *Label8;
    TLabel *Label9;
    TLabel *Label10;
    TEdit *Edit1;
    TEdit *Edit2;
    TEdit *Edit3;
    TButton *Button11;
    TLabel *Label11;

    void Button1Click(TObject *Sender);
    void Button2Click(TObject *Sender);
    void Button3Click(TObject *Sender);
    void Button4Click(TObject *Sender);
    void Button5Click(TObject *Sender);
    void Button6Click(TObject *Sender);
    void Button7Click(TObject *Sender);
    void Button8Click(TObject *Sender);
    void Button9Click(TObject *Sender);
    void Button21Click(TObject *Sender);
    void Button10Click(TObject *Sender);
    void BitBtn1Click(TObject *Sender);
    void Button11Click(TObject *Sender);

    // The option buttons and the next buttons, in their order.
    std::array<TRadioButton *, 5> radioButtons() const;
    std::array<TButton *, 10> nextButtons() const;

private:
    // The controls of each concern, made in the creation order.
    void makeBackdrop();
    void makeResultView();
    void makeOptionsAndNextButtons();
    void makeExitButton();
    void makeStem();
    void makeRegistrationPanel();
    void showQuestion(const phystest::Question &question);
    // Scores the question on show from the selected option, reporting a wrong answer.
    void scoreSelectedOption();
    // Whether this is the next button on show. A hidden one can still be pressed, through its
    // action for assistive technology; it is to change nothing.
    bool answersQuestionOnShow(TObject *nextButton) const;
    // The body of the first nine next buttons' handlers: score, then the next question.
    void nextButtonClick(TObject *sender);

    phystest::TestRun &m_run;
};
