#include "form1.h"

#include "controls.h"
#include "cursors.h"
#include "questionbank.h"
#include "testrun.h"

#include <QIcon>

using namespace controls;

// Creation order is the layering: later siblings lie above earlier ones, and it is also the
// tab order, each container followed by its own controls. The concerns interleave in it, so
// each makes its controls in more than one call where the order asks for it.
TForm1::TForm1(phystest::TestRun &run) : m_run(run)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Тест"));
    setWindowIcon(QIcon(QStringLiteral(":/phystest.ico")));
    setDialogFrame(ClientSize);
    setScreenCentred();
    setFont(screenFont(windowFace, -11));
    QPalette background = palette();
    background.setColor(QPalette::Window, colorValue(clInfoBk));
    setPalette(background);

    makeBackdrop();
    makeResultView();
    makeOptionsAndNextButtons();
    makeExitButton();
    makeStem();
    makeRegistrationPanel();

    showQuestion(phystest::questionAt(m_run.currentQuestion()));
}

void TForm1::makeBackdrop()
{
    Image1 = makeControl<TImage>(this, QStringLiteral("Image1"), {0, 0, 755, 492});
    Image1->loadJpeg(QStringLiteral(":/background.jpg"));
    Label4 =
        makeLabel(this, QStringLiteral("Label4"), {224, 16}, QStringLiteral("Тест по ФИЗИКЕ"), -24);
    Label5 = makeLabel(this, QStringLiteral("Label5"), {232, 456},
                       QStringLiteral("QUELMA EDUCATION"), -19, FontStyle::Bold);
}

void TForm1::makeExitButton()
{
    Button21 =
        makeButton(this, QStringLiteral("Button21"), {672, 456, 75, 25}, QStringLiteral("Выход"));
    Button21->setCursor(crHandPoint);
    onClick(Button21, this, &TForm1::Button21Click);
}

std::array<TRadioButton *, 5> TForm1::radioButtons() const
{
    return {RadioButton1, RadioButton2, RadioButton3, RadioButton4, RadioButton5};
}

std::array<TButton *, 10> TForm1::nextButtons() const
{
    return {Button1, Button2, Button3, Button4, Button5,
            Button6, Button7, Button8, Button9, Button10};
}

void TForm1::Button21Click(TObject *)
{
    close();
}
