// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTest>

// QTEST_MAIN and QTEST_GUILESS_MAIN, but with the test's output on stdout:
// QtTest on Windows writes to the debugger unless it has a console or
// QT_FORCE_STDERR_LOGGING is set, and Wine does not pass QT_ variables on
// from the environment it was started in.
#define KV_WINDOWS_TEST_MAIN(TestObject, Application)                                                                            \
    int main(int argc, char* argv[])                                                                                             \
    {                                                                                                                            \
        qputenv("QT_FORCE_STDERR_LOGGING", "1");                                                                                 \
        Application app(argc, argv);                                                                                             \
        QCoreApplication::setAttribute(Qt::AA_Use96Dpi, true);                                                                   \
        TestObject test;                                                                                                         \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                               \
        return QTest::qExec(&test, argc, argv);                                                                                  \
    }
