#include "form1.h"

#include "cursors.h"
#include "questionbank.h"
#include "screenfont.h"
#include "testrun.h"

#include <QFontMetrics>
#include <QIcon>

namespace {

const QString windowFace = QStringLiteral("MS Sans Serif");

TLabel *makeLabel(QWidget *parent, const QString &name, QPoint topLeft, const QString &caption,
                  int fontHeight, FontStyle style = FontStyle::Regular)
{
    auto *label = new TLabel(parent, caption, screenFont(windowFace, fontHeight, style));
    label->setObjectName(name);
    label->move(topLeft);
    return label;
}

template <class Control>
Control *makeControl(QWidget *parent, const QString &name, const QRect &bounds)
{
    auto *control = new Control(parent);
    control->setObjectName(name);
    control->setGeometry(bounds);
    return control;
}

template <class Button = TButton>
Button *makeButton(QWidget *parent, const QString &name, const QRect &bounds,
                   const QString &caption)
{
    auto *button = makeControl<Button>(parent, name, bounds);
    button->setText(caption);
    return button;
}

} // namespace

// Creation order is the layering: later siblings lie above earlier ones, and it is also the
// tab order, each container followed by its own controls.
TForm1::TForm1(phystest::TestRun &run) : m_run(run)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Тест"));
    setWindowIcon(QIcon(QStringLiteral(":/phystest.ico")));
    setDialogFrame({755, 492});
    setScreenCentred();
    setFont(screenFont(windowFace, -11));
    QPalette background = palette();
    background.setColor(QPalette::Window, colorValue(clInfoBk));
    setPalette(background);

    Image1 = makeControl<TImage>(this, QStringLiteral("Image1"), {0, 0, 755, 492});
    Image1->loadJpeg(QStringLiteral(":/background.jpg"));
    Label4 =
        makeLabel(this, QStringLiteral("Label4"), {224, 16}, QStringLiteral("Тест по ФИЗИКЕ"), -24);
    Label5 = makeLabel(this, QStringLiteral("Label5"), {232, 456},
                       QStringLiteral("QUELMA EDUCATION"), -19, FontStyle::Bold);

    // Wrapping measures within the current width, so the width is set once the caption is.
    Label2 = makeLabel(this, QStringLiteral("Label2"), {123, 176},
                       QStringLiteral("Из 10 предложенных вопросов вы ответили на"), -19);
    Label2->resize(232, 48);
    Label2->setWordWrap(true);
    Label1 = makeLabel(this, QStringLiteral("Label1"), {176, 253}, QStringLiteral("Ваша оценка - "),
                       -19);
    // The count stands beside the sentence's last line, wherever the font breaks it.
    const int lastLineTop =
        Label2->y() + Label2->height() - QFontMetrics(Label2->font()).lineSpacing();
    Label3 = makeLabel(this, QStringLiteral("Label3"), {376, lastLineTop}, {}, -24);
    Label6 = makeLabel(this, QStringLiteral("Label6"), {320, 253}, QStringLiteral("Label6"), -24);
    Label11 = makeLabel(this, QStringLiteral("Label11"), {48, 112},
                        QStringLiteral("Результат тестирования -"), -19);
    for (TLabel *label : {Label2, Label1, Label3, Label6, Label11})
        label->hide();
    for (TLabel *label : {Label2, Label3})
        label->setCursor(crHandPoint);

    int number = 0;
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
        button->setVisible(field == &TForm1::Button1);
        onClick(button, this, handler);
        this->*field = button;
    }

    Button21 =
        makeButton(this, QStringLiteral("Button21"), {672, 456, 75, 25}, QStringLiteral("Выход"));
    Button21->setCursor(crHandPoint);
    onClick(Button21, this, &TForm1::Button21Click);

    Memo1 = makeControl<TMemo>(this, QStringLiteral("Memo1"), {64, 48, 601, 89});
    Memo1->setFont(screenFont(windowFace, -16));

    BitBtn1 = makeButton<TBitBtn>(this, QStringLiteral("BitBtn1"), {584, 21, 75, 25},
                                  QStringLiteral("BitBtn1"));
    BitBtn1->hide();
    onClick(BitBtn1, this, &TForm1::BitBtn1Click);

    Panel1 = makeControl<TPanel>(this, QStringLiteral("Panel1"), {168, 168, 369, 201});
    Panel1->setColor(clHotLight);
    Label7 = makeLabel(Panel1, QStringLiteral("Label7"), {104, 24},
                       QStringLiteral("Регистрационная форма"), -16);
    Label8 = makeLabel(Panel1, QStringLiteral("Label8"), {32, 64}, QStringLiteral("Фамилия"), -11);
    Label9 = makeLabel(Panel1, QStringLiteral("Label9"), {48, 96}, QStringLiteral("Имя"), -11);
    Label10 =
        makeLabel(Panel1, QStringLiteral("Label10"), {32, 128}, QStringLiteral("Отчество"), -11);
    for (TLabel *label : {Label7, Label8, Label9, Label10})
        label->setFontColor(clWhite);
    Edit1 = makeControl<TEdit>(Panel1, QStringLiteral("Edit1"), {88, 56, 209, 21});
    Edit2 = makeControl<TEdit>(Panel1, QStringLiteral("Edit2"), {88, 88, 209, 21});
    Edit3 = makeControl<TEdit>(Panel1, QStringLiteral("Edit3"), {88, 120, 209, 21});
    Button11 =
        makeButton(Panel1, QStringLiteral("Button11"), {152, 160, 75, 25}, QStringLiteral("ОК"));
    Label7->setFocusControl(Panel1);
    Label8->setFocusControl(Edit1);
    Label9->setFocusControl(Edit2);
    Label10->setFocusControl(Edit3);
    onClick(Button11, this, &TForm1::Button11Click);

    showQuestion(phystest::questionAt(m_run.currentQuestion()));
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
