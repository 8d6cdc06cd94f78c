#include "application.h"
#include "form1.h"
#include "testrun.h"

int main(int, char *argv[])
{
    // The one run of the test exists before the window and outlives it.
    phystest::TestRun run;
    TApplication application(argv[0], TForm1::ClientSize);
    TForm1 form1(run);
    // The window's own icon, decoded once, is the application's too.
    application.setWindowIcon(form1.windowIcon());
    form1.show();
    return application.exec();
}
