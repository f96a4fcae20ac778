#pragma once

#include <QApplication>
#include <QStandardPaths>
#include <QTest>
#include <QTestEventLoop>

// Like QTEST_MAIN, but every test runs with QStandardPaths in test mode so
// that nothing touches the real home folder.
#define KOLVANE_TEST_MAIN(TestClass) KOLVANE_TEST_MAIN_AFTER(TestClass, )

// The same, running `before` (statements) ahead of the application: to give
// the platform its displays, say.
#define KOLVANE_TEST_MAIN_AFTER(TestClass, before)                     \
    int main(int argc, char *argv[])                                   \
    {                                                                  \
        before                                                         \
        QStandardPaths::setTestModeEnabled(true);                      \
        QApplication app(argc, argv);                                  \
        /* Own data folder per test program, so parallel runs never */ \
        /* share the process-wide database file. */                    \
        QApplication::setApplicationName(QStringLiteral("Kolvane-" #TestClass)); \
        app.setAttribute(Qt::AA_Use96Dpi, true);                       \
        /* The program's modules, where the build makes them. */   \
        QApplication::addLibraryPath(QStringLiteral(KOLVANE_MODULE_DIR)); \
        /* Made here, on this thread: the first failure makes it, and */ \
        /* a timed-out function fails on the watchdog's own thread. */    \
        QTestEventLoop::instance();                                    \
        TestClass tc;                                                  \
        QTEST_SET_MAIN_SOURCE_PATH                                     \
        return QTest::qExec(&tc, argc, argv);                          \
    }
