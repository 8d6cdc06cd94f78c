/*
 * Lays the registration form over the question area and hands the three entered names to the run.
 * A message from the run is shown and the panel stays up for another try; no message means the
 * names were taken, and the panel is hidden.
 */
#include "form1.h"

#include "controls.h"
#include "showmessage.h"
#include "testrun.h"

using namespace controls;

void TForm1::makeRegistrationPanel()
{
    // The children's positions are relative to this panel: Edit1 at 88, 56 lies at 256, 224 in the
    // window.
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
    // The links wait until here because the edits are created after their labels.
    Label7->setFocusControl(Panel1);
    Label8->setFocusControl(Edit1);
    Label9->setFocusControl(Edit2);
    Label10->setFocusControl(Edit3);
    onClick(Button11, this, &TForm1::Button11Click);
}

void TForm1::Button11Click(TObject *)
{
    // The argument order follows the captions beside the edits: surname, first name, patronymic.
    const auto message = m_run.registerNames(
        Edit1->text().toStdString(), Edit2->text().toStdString(), Edit3->text().toStdString());
    if (message)
        ShowMessage(QString::fromStdString(*message));
    else
        Panel1->hide();
}
