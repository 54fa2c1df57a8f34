// The main of every grouped test program: `program TestClass [Qt Test
// arguments]` runs one class in a fresh process (CTest starts one per class,
// so classes never share global state); without a class name it runs all.

#include <QApplication>

#include "widgets/theme_style.h"
#include <QtTest>
#include <cstring>
#include <memory>
#include <vector>

#include "common/panel/api_service.h"
#include "common/panel/config_service.h"
#include "common/panel/http_client.h"
#include "support/test_support.h"

namespace testsupport {
namespace {

struct Entry {
    const char *name;
    AppKind kind;
    QObject *(*create)();
    const char *file;
};

std::vector<Entry> &registry()
{
    static std::vector<Entry> entries;
    return entries;
}

int runOne(const Entry &entry, int argc, char **argv)
{
    std::unique_ptr<QObject> test(entry.create());
    QTest::setMainSourcePath(entry.file, QT_TESTCASE_BUILDDIR);
    return QTest::qExec(test.get(), argc, argv);
}

// A panel request still waiting when the tests end (a DNS lookup that hangs
// on a machine without a resolver) would otherwise be torn down with the
// application: its waiting coroutines resume through queued calls that no
// loop delivers any more, and LeakSanitizer reports their frames. Cancelling
// while the loop still runs lets every one of them end.
void settlePanelRequests()
{
    apiService().dispose();
    configService().dispose();
    const auto busy = [] { return apiService().client()->inFlight() + configService().client()->inFlight() > 0; };
    // Each resumed coroutine queues the resumption of its caller: a round
    // of the loop per level, and callers are only a few levels deep.
    for (int round = 0; round < 64 || busy(); ++round) {
        turnLoop();
        if (round > 100000) break;
    }
}

} // namespace

bool registerTest(const char *name, AppKind kind, QObject *(*create)(), const char *file)
{
    registry().push_back({name, kind, create, file});
    return true;
}

int runRegisteredTests(int argc, char **argv)
{
    const Entry *chosen = nullptr;
    if (argc > 1) {
        for (const Entry &e : registry()) {
            if (std::strcmp(argv[1], e.name) == 0) chosen = &e;
        }
    }
    std::vector<char *> args(argv, argv + argc);
    if (chosen) args.erase(args.begin() + 1);
    int count = int(args.size());

    bool widgets = false;
    for (const Entry &e : registry()) {
        if ((!chosen || chosen == &e) && e.kind == AppKind::widgets) widgets = true;
    }
    prepareEnvironment();
    std::unique_ptr<QCoreApplication> app;
    if (widgets) {
        auto gui = std::make_unique<QApplication>(count, args.data());
        gui->setAttribute(Qt::AA_Use96Dpi, true);
        // The application's own look, so pages are tested as users see them.
        installThemeStyle();
        app = std::move(gui);
    } else {
        app = std::make_unique<QCoreApplication>(count, args.data());
    }
    int failures = 0;
    if (chosen) {
        failures = runOne(*chosen, count, args.data());
    } else {
        for (const Entry &e : registry()) failures += runOne(e, count, args.data());
    }
    settlePanelRequests();
    return failures;
}

} // namespace testsupport

int main(int argc, char **argv)
{
    return testsupport::runRegisteredTests(argc, argv);
}
