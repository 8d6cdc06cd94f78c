#include "form1.h"

#include "showmessage.h"
#include "testrun.h"

void TForm1::Button11Click(TObject *)
{
    const auto message = m_run.registerNames(
        Edit1->text().toStdString(), Edit2->text().toStdString(), Edit3->text().toStdString());
    if (message)
        ShowMessage(QString::fromStdString(*message));
    else
        Panel1->hide();
}
