#pragma once
// Shared by every test: an application object set up for tests, and paths
// of the stand-in programs.

#include <QString>
#include <QtTest>

namespace testsupport {

// The folder holding the built stand-ins (DovrinCore, panel-standin).
QString toolsDir();
// The source tree, for fixtures.
QString sourceDir();
// Called before the QApplication exists: test mode for standard paths, so
// nothing touches the real home directory.
void prepareEnvironment();
// The mean lightness (0 … 1) of what a widget draws: tells a page drawn in
// the dark theme from one drawn in the light theme.
double drawnLightness(QWidget &widget);

} // namespace testsupport

// Like QTEST_MAIN, with standard paths in test mode.
#define DOVRIN_TEST_MAIN(TestObject)                                            \
    int main(int argc, char *argv[])                                            \
    {                                                                           \
        testsupport::prepareEnvironment();                                      \
        QApplication app(argc, argv);                                           \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                \
        TestObject tc;                                                          \
        QTEST_SET_MAIN_SOURCE_PATH                                              \
        return QTest::qExec(&tc, argc, argv);                                   \
    }

// For tests of the base layer that need no widgets.
#define DOVRIN_TEST_CORE_MAIN(TestObject)                                       \
    int main(int argc, char *argv[])                                            \
    {                                                                           \
        testsupport::prepareEnvironment();                                      \
        QCoreApplication app(argc, argv);                                       \
        TestObject tc;                                                          \
        QTEST_SET_MAIN_SOURCE_PATH                                              \
        return QTest::qExec(&tc, argc, argv);                                   \
    }
