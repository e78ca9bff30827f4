#pragma once

#include "application.h"

#include <QTest>

// A test main with the program's own application object, so that the
// default exception handler, the translations, the fonts and the help file
// are those of the program.
#define LUMIDEX_TEST_MAIN(TestClass)                                                               \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        Application app(argc, argv);                                                               \
        app.setTitle(QStringLiteral("Lumidex 中文帮助阅览器"));                                    \
        app.setHelpFile(QStringLiteral("LUMIDEX.HLP"));                                            \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        TestClass test;                                                                            \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
