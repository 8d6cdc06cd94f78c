#pragma once

#include "application.h"

#include <QTest>

// The suites run under the program's own application object, so that title, main form,
// fonts and error reporting are those of the program.
#define PHYSTEST_MAIN(TestClass)                                                                   \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        TApplication application(argv[0]);                                                         \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
