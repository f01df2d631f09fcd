#pragma once

#include <QTest>

#include "support/test_waits.h"
#ifdef QT_WIDGETS_LIB
#include <QApplication>
using VyrTestApplication = QApplication;
#else
#include <QCoreApplication>
using VyrTestApplication = QCoreApplication;
#endif

// QTEST_MAIN with the settings every test of this project runs under (set again here so a test run
// by hand behaves as under CTest).
#define VYR_TEST_MAIN(TestClass)                            \
    int main(int argc, char** argv) {                       \
        qputenv("TZ", "Asia/Tehran");                       \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) \
            qputenv("QT_QPA_PLATFORM", "offscreen");        \
        VyrTestApplication app(argc, argv);                 \
        TestClass test;                                     \
        QTEST_SET_MAIN_SOURCE_PATH                          \
        return QTest::qExec(&test, argc, argv);             \
    }

// VYR_TEST_MAIN for a test that starts itself as a child process (QProcess on
// QCoreApplication::applicationFilePath() with "--child" first): the child runs
// childMain(the arguments after "--child") instead of the tests and exits with its result.
#define VYR_TEST_MAIN_WITH_CHILD(TestClass, childMain)              \
    int main(int argc, char** argv) {                               \
        qputenv("TZ", "Asia/Tehran");                               \
        if (argc > 1 && qstrcmp(argv[1], "--child") == 0) {         \
            QCoreApplication app(argc, argv);                       \
            return childMain(QCoreApplication::arguments().mid(2)); \
        }                                                           \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))         \
            qputenv("QT_QPA_PLATFORM", "offscreen");                \
        VyrTestApplication app(argc, argv);                         \
        TestClass test;                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                  \
        return QTest::qExec(&test, argc, argv);                     \
    }
