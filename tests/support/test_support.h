#pragma once
// Shared by every test: an application object set up for tests, and paths
// of the stand-in programs.

#include <QAccessible>
#include <QString>
#include <QWidget>
#include <QtTest>

namespace testsupport {

// How long a test waits for an event before it has certainly failed. The
// suite runs under the sanitizers on busy two-core machines, where a page
// that answers at once on a workstation can take seconds; a limit is never
// a measure of speed (that is bench/'s work).
inline constexpr int kWaitLimitMs = 30000;

} // namespace testsupport

// The QTRY_* forms without a limit of their own wait that long too (Qt's 5 s
// is not "certainly failed" on such a machine).
#undef QTRY_VERIFY
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, testsupport::kWaitLimitMs)
#undef QTRY_VERIFY2
#define QTRY_VERIFY2(expr, messageExpression) \
    QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, testsupport::kWaitLimitMs)
#undef QTRY_COMPARE
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, testsupport::kWaitLimitMs)

namespace testsupport {

// The folder holding the built stand-ins (DovrinCore, panel-standin).
QString toolsDir();
// The source tree, for fixtures.
QString sourceDir();
// Called before the QApplication exists: a home of the process's own in
// the temporary folder, and test mode for standard paths within it.
void prepareEnvironment();
// The mean lightness (0 … 1) of what a widget draws: tells a page drawn in
// the dark theme from one drawn in the light theme.
double drawnLightness(QWidget &widget);
// One turn of the event loop, then the deletions it left behind: closed
// pages and finished exchanges go by deleteLater, which the loop delivers
// only once it is given back to. Cleanups call it so a case never sees the
// previous case's objects.
void turnLoop();
// Writes what the widget draws to $DOVRIN_SHOT_DIR/name.png, to be looked
// at; nothing when that is not set. Never a fixed place: /tmp is shared
// with other users and runs.
void keepShot(QWidget &widget, const QString &name);
// The mode bits (07777) of a file or folder, -1 when it is not there.
int fileMode(const QString &path);

// A widget that counts its paints: tells whether its window has drawn its
// first frame yet.
class PaintCounter : public QWidget {
public:
    using QWidget::QWidget;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override { ++paints; }
};

} // namespace testsupport

namespace testsupport {

enum class AppKind { core, widgets };

// Test classes register themselves; the test programs of one area share a
// main (test_main.cpp) that runs the class named by its first argument, so an
// area links once instead of once per file.
bool registerTest(const char *name, AppKind kind, QObject *(*create)(), const char *file);
int runRegisteredTests(int argc, char **argv);

} // namespace testsupport

// A test class that needs widgets (a QApplication).
#define DOVRIN_TEST_MAIN(TestObject)                                            \
    namespace {                                                                 \
    [[maybe_unused]] const bool dovrinRegistered##TestObject = testsupport::registerTest( \
        #TestObject, testsupport::AppKind::widgets, []() -> QObject * { return new TestObject; }, __FILE__); \
    }

// For tests of the base layer that need no widgets (a QCoreApplication).
#define DOVRIN_TEST_CORE_MAIN(TestObject)                                       \
    namespace {                                                                 \
    [[maybe_unused]] const bool dovrinRegistered##TestObject = testsupport::registerTest( \
        #TestObject, testsupport::AppKind::core, []() -> QObject * { return new TestObject; }, __FILE__); \
    }

namespace testsupport {

// Every control a keyboard user or a screen reader can reach below root
// (visible, enabled, and takes Tab focus or offers an action to press) must
// have an accessible name: a screen reader says nothing for an icon-only
// button without one. Returns a description of each nameless
// control; empty when all are named.
QStringList namelessControls(QWidget *root);

} // namespace testsupport

// Fails the test with the list of nameless controls below root.
#define DOVRIN_VERIFY_ACCESSIBLE_NAMES(root)                                    \
    do {                                                                        \
        const QStringList nameless_ = testsupport::namelessControls(root);      \
        QVERIFY2(nameless_.isEmpty(),                                           \
                 qPrintable(QStringLiteral("controls without an accessible name: ") \
                                + nameless_.join(QStringLiteral(", "))));       \
    } while (false)

// Fails the test with every node below root that is heard twice.
#define DOVRIN_VERIFY_HEARD_ONCE(root)                                          \
    do {                                                                        \
        const QStringList echoed_ = testsupport::echoedNodes(root);             \
        QVERIFY2(echoed_.isEmpty(), qPrintable(QStringLiteral("heard twice: ") \
                                               + echoed_.join(QStringLiteral(", ")))); \
    } while (false)

namespace testsupport {

// The first node below root's accessible interface (root's own included)
// with the role whose name starts with name, as assistive technology walks
// the tree; nullptr when there is none. Widgets hidden below root do not
// count (root's window itself need not be shown).
QAccessibleInterface *findAccessible(QWidget *root, QAccessible::Role role, const QString &name);

// Every node below root (root's own included) named exactly name, in the
// order assistive technology walks them; hidden widgets do not count.
QList<QAccessibleInterface *> accessibleNamed(QWidget *root, const QString &name);

// Nodes below root (root's own included) that a screen reader would speak
// twice: a node with a child of the same role and name (a check box row
// holding its check box, named alike). Each as "Role 'name'"; empty when
// every node is heard once. Hidden widgets do not count.
QStringList echoedNodes(QWidget *root);

// Runs the named action of the node as assistive technology would; false
// when the node does not offer it.
bool doAccessibleAction(QAccessibleInterface *node, const QString &action);

// Texts below root still in English after a switch to another language: a
// shown label's or button's text, or an accessible name, that is the English
// text of a key the current language writes differently. Empty when every
// text followed the switch. panelTexts: words that came from outside (a
// stand-in's plan name) and happen to be English texts too.
QStringList staleTexts(QWidget *root, const QStringList &panelTexts = {});

// Loads the language for the scope and puts English back at its end.
class ScopedLanguage {
public:
    explicit ScopedLanguage(const QString &locale);
    ~ScopedLanguage();
    ScopedLanguage(const ScopedLanguage &) = delete;
    ScopedLanguage &operator=(const ScopedLanguage &) = delete;
};

} // namespace testsupport

// Switches a page built in English to the language and fails on every text
// that stayed English (a widget that does not follow a language change).
#define DOVRIN_VERIFY_FOLLOWS_LANGUAGE(root, locale) DOVRIN_VERIFY_FOLLOWS_LANGUAGE_BUT(root, locale, QStringList())

// The same, but for the panel's own words shown as they came.
#define DOVRIN_VERIFY_FOLLOWS_LANGUAGE_BUT(root, locale, panelTexts)            \
    do {                                                                        \
        const testsupport::ScopedLanguage language_(QStringLiteral(locale));    \
        const QStringList stale_ = testsupport::staleTexts(root, panelTexts);   \
        QVERIFY2(stale_.isEmpty(), qPrintable(QStringLiteral("texts left in English: ") \
                                                  + stale_.join(QStringLiteral(" | ")))); \
    } while (false)

namespace testsupport {

// Points XDG_CONFIG_HOME and XDG_CACHE_HOME below root for the scope, so the
// desktop tools a window test starts keep their settings in its sandbox.
class ScopedXdgDirs {
public:
    explicit ScopedXdgDirs(const QString &root);
    ~ScopedXdgDirs();
    ScopedXdgDirs(const ScopedXdgDirs &) = delete;
    ScopedXdgDirs &operator=(const ScopedXdgDirs &) = delete;

private:
    QByteArray m_config;
    QByteArray m_cache;
};

} // namespace testsupport
