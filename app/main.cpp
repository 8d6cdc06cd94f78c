#include "application.h"
#include "form1.h"
#include "testrun.h"

#include <QIcon>

int main(int, char *argv[])
{
    // The one run of the test exists before the window and outlives it.
    phystest::TestRun run;
    TApplication application(argv[0]);
    application.setWindowIcon(QIcon(QStringLiteral(":/phystest.ico")));
    TForm1 form1(run);
    form1.show();
    return application.exec();
}
