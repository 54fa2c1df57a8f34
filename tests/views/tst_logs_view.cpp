/*
 * Drives the log page in a test window, from lines put into the shared log provider to what the
 * list, its filters, the detail dialog and the export show. The window's clock is moved by hand,
 * so lines that arrive while the page is open reach its model only after the clock has been
 * stepped; lines added before the page is made are there from the start. Exports end in a save
 * service installed once for the whole run, which keeps the bytes, cancels or writes to a real
 * path depending on members the tests set beforehand. Those members outlive a single test, so a
 * test that changes the mode puts it back.
 */
#include "settings_fixture.h"
#include "support/controller_fixture.h"
#include "support/test_support.h"

#include "common/color/contrast.h"
#include "controller.h"
#include "common/picker.h"
#include "core/core_controller.h"
#include "l10n/app_localizations.h"
#include "providers/app.h"
#include "views/logs_view.h"
#include "widgets/buttons.h"
#include "widgets/null_status.h"
#include "widgets/scaffold.h"
#include "widgets/theme.h"

#include <QAccessible>
#include <QLabel>
#include <QTemporaryDir>
#include <QScrollBar>

namespace {

// The time is fixed, so detailShowsTheMaskedLine can look for the exact text in the dialog.
Log logsLine(LogLevel level, const QString &payload)
{
    Log l;
    l.logLevel = level;
    l.payload = payload;
    l.dateTime = QStringLiteral("2026-12-14 10:00:00");
    return l;
}

// Goes to the shared provider, not to a page, so it works before a page exists as well as while
// one is open. The tests make their SettingsWindow first and count on a log list that starts
// empty.
void logsAdd(const Log &l)
{
    logsProvider.notifier().addLog(l);
}

// Lets the throttle fire and the copy made after the frame land.
void logsSettle(SettingsWindow &w)
{
    // This step is what lets the throttle run out. One round of events may leave behind some that
    // were posted while it ran, hence the second.
    w.time.source.advance(300);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

} // namespace

// The logs page: throttled copies, filters, following the end, the detail
// dialog and the export.
// The save dialog answering one path, for the real writer behind it.
class LogsSaveDialogs : public platform::FileDialogs {
public:
    // Has to be set before saveFile is called; the tests copy m_writeTo into it.
    QString path;
    QCoro::Task<std::optional<QString>> openFile(QString) override { co_return std::nullopt; }
    // The proposed name is ignored, so the file lands at the path under test whatever the export
    // suggests.
    QCoro::Task<std::optional<QString>> saveFile(QString, QString) override
    {
        const QString p = path;
        co_return p;
    }
};

// One controller serves the whole run, while the tests that need a page make their own window and
// view. The members below connect the service lambdas with the test bodies: tests set the mode,
// the lambdas record the outcome.
class TestLogsView : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::InstalledController> m_app;
    // The bytes of the last export that was kept in memory. A cancelled export and one written to
    // a real path leave it as it was.
    QByteArray m_saved;
    // Looked at only while m_writeTo is empty; a real path takes precedence.
    bool m_cancelSave = false;
    // When set, the export goes through the real writer to this path.
    QString m_writeTo;
    // Texts passed to the notifier, in order. Tests that count them clear the list first.
    QStringList m_notices;

private Q_SLOTS:
    void initTestCase()
    {
        AppController::Services s;
        // A coroutine that takes its arguments by value, so name and bytes live in its frame
        // across the co_await below.
        s.saveFile = [this](QString name, QByteArray bytes) -> QCoro::Task<platform::SavedFile> {
            if (!m_writeTo.isEmpty()) {
                // The picker holds a pointer to dialogs. Both are locals of the coroutine, so they
                // last until the awaited save has ended.
                LogsSaveDialogs dialogs;
                dialogs.path = m_writeTo;
                platform::Picker picker(&dialogs, [] { return QString(); });
                const platform::SavedFile written = co_await picker.saveFile(name, bytes);
                co_return written;
            }
            platform::SavedFile saved;
            // A default SavedFile, with no path filled in, is how a cancel looks to the export;
            // cancelledExportSaysNothing rests on this.
            if (m_cancelSave) co_return saved;
            m_saved = bytes;
            // No file is made here. The path is filled in so that the export counts as done and
            // reports success.
            saved.path = QStringLiteral("/tmp/exported.log");
            co_return saved;
        };
        s.showNotifier = [this](QString text) { m_notices << text; };
        // Looks the texts up for real, which lets unwritableExportIsTold compare the finished
        // sentence with the path in it.
        s.text = [](QString key, QStringList arguments) { return AppLocalizations::lookup(key, arguments); };
        m_app = std::make_unique<testsupport::InstalledController>(s);
    }
    void cleanupTestCase()
    {
        // The service lambdas use members of this object, and m_app, declared first, would be
        // destroyed after them. Resetting it here ends the controller while those members still
        // exist.
        m_app.reset();
    }

    void emptyThenBurstIsOneUpdate()
    {
        SettingsWindow w;
        auto *view = w.show(new LogsView);
        DOVRIN_VERIFY_ACCESSIBLE_NAMES(view);
        QVERIFY(view->emptyState()->isVisible());
        QCOMPARE(view->emptyState()->message(), QStringLiteral("No Logs at the moment"));
        for (int i = 0; i < 50; ++i) logsAdd(logsLine(LogLevel::info, QStringLiteral("line %1").arg(i)));
        // Handling events alone must not copy anything: the clock has not moved, so all 50 lines
        // are still waiting and the model is empty.
        QCoreApplication::processEvents();
        QCOMPARE(view->model()->rowCount(), 0);
        logsSettle(w);
        QCOMPARE(view->updates(), 1);
        QCOMPARE(view->model()->rowCount(), 50);
        QCOMPARE(view->model()->logs().last().payload, QStringLiteral("line 49"));
        QVERIFY(!view->emptyState()->isVisible());
        // Nothing new: no update.
        logsSettle(w);
        QCOMPARE(view->updates(), 1);
    }

    // A flood never grows the page beyond the bounded list.
    void floodStaysBounded()
    {
        SettingsWindow w;
        auto *view = w.show(new LogsView);
        const int capacity = logsProvider.read().maxLength();
        for (int i = 0; i < capacity * 3; ++i) logsAdd(logsLine(LogLevel::debug, QStringLiteral("flood %1").arg(i)));
        logsSettle(w);
        QCOMPARE(view->updates(), 1);
        QCOMPARE(view->model()->rowCount(), capacity);
        QCOMPARE(view->model()->logs().last().payload, QStringLiteral("flood %1").arg(capacity * 3 - 1));
    }

    void filters_data()
    {
        // Keywords are level names, the query is free text, and shown holds the expected payloads
        // in the order they were added.
        QTest::addColumn<QStringList>("keywords");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("all") << QStringList{} << QString() << QStringList{"dns a", "tcp b", "DNS c"};
        QTest::newRow("level") << QStringList{"warning"} << QString() << QStringList{"tcp b"};
        QTest::newRow("query any case") << QStringList{} << "dns" << QStringList{"dns a", "DNS c"};
        // No payload contains "warn"; the row is found through its level name, "warning".
        QTest::newRow("query matches level name") << QStringList{} << "warn" << QStringList{"tcp b"};
        // Both conditions have to hold: the level leaves the two info lines, and the query then
        // matches both in spite of the different case.
        QTest::newRow("level and query") << QStringList{"info"} << "DNS" << QStringList{"dns a", "DNS c"};
        QTest::newRow("nothing matches") << QStringList{} << "zzz" << QStringList{};
    }
    void filters()
    {
        QFETCH(QStringList, keywords);
        QFETCH(QString, query);
        QFETCH(QStringList, shown);
        SettingsWindow w;
        // Added before the page is made, so its first copy already has them and no logsSettle is
        // needed.
        logsAdd(logsLine(LogLevel::info, QStringLiteral("dns a")));
        logsAdd(logsLine(LogLevel::warning, QStringLiteral("tcp b")));
        logsAdd(logsLine(LogLevel::info, QStringLiteral("DNS c")));
        auto *view = w.show(new LogsView);
        for (const QString &k : keywords) view->addKeyword(k);
        QCoreApplication::processEvents();
        // The rows are read straight after this call, with no events handled in between, so the
        // search has to filter before it returns.
        view->onSearch(query);
        QStringList rows;
        for (const Log &l : view->model()->logs()) rows << l.payload;
        QCOMPARE(rows, shown);
        // The empty state goes by the filtered rows: "zzz" brings it up although three lines are
        // stored.
        QCOMPARE(view->emptyState()->isVisible(), shown.isEmpty());
    }

    // Each level's line reads on the page in light and dark, in its own hue
    // where it has one (the orange of warnings stays orange).
    void levelColoursRead_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("dark");
        // The levels come from the enum itself and not from a list kept here, and each is tried in
        // both brightnesses.
        for (const bool dark : {false, true})
            for (const LogLevel level : enums::values<LogLevel>())
                QTest::addRow("%s %s", qPrintable(enums::name(level)), dark ? "dark" : "light") << int(level) << dark;
    }
    void levelColoursRead()
    {
        QFETCH(int, level);
        QFETCH(bool, dark);
        // One fixed seed, so that only the level and the brightness vary between rows.
        const color::ColorScheme colors = ThemeData::fromSeed(0xFF1976D2, color::SchemeVariant::content, dark).colors;
        const QColor shown = logLevelTextColor(LogLevel(level), colors);
        // 4.5:1 is the WCAG AA minimum for text of normal size. On failure the message gives both
        // colours and the measured ratio.
        QVERIFY2(color::contrastRatio(shown, colors.surface) >= 4.5,
                 qPrintable(QStringLiteral("%1 on %2: %3:1").arg(shown.name(), colors.surface.name())
                                .arg(color::contrastRatio(shown, colors.surface), 0, 'f', 2)));
        const std::optional<QColor> own = logLevelColor(LogLevel(level));
        // A colour this close to grey has no hue worth keeping, so its level is held to the
        // contrast alone.
        if (own && own->hslSaturationF() > 0.2) {
            // Hue is an angle, so the shorter way round counts: 355 and 5 differ by 350, which is
            // really 360 - 350 = 10 and within the 12 allowed.
            const int turn = std::abs(shown.hslHue() - own->hslHue());
            QVERIFY2(std::min(turn, 360 - turn) <= 12, qPrintable(shown.name() + QStringLiteral(" from ") + own->name()));
        }
    }

    void levelChipTwiceIsOneKeyword()
    {
        SettingsWindow w;
        logsAdd(logsLine(LogLevel::info, QStringLiteral("a")));
        logsAdd(logsLine(LogLevel::warning, QStringLiteral("b")));
        auto *view = w.show(new LogsView);
        view->addKeyword(QStringLiteral("warning"));
        view->addKeyword(QStringLiteral("warning"));
        QCoreApplication::processEvents();
        // The keyword is held both by the scaffold and in the page's state; the second call must
        // add to neither, or the two would drift apart.
        QCOMPARE(view->scaffold()->keywords(), QStringList{"warning"});
        QCOMPARE(view->state().keywords, QStringList{"warning"});
        QCOMPARE(view->model()->rowCount(), 1);
    }

    // Following the end and stopping it; the button is named by what a
    // press does now (it was "Logs" either way).
    void scrollingAwayStopsFollowing()
    {
        // The names compared below are English, so the language is set rather than taken from what
        // was loaded before.
        AppLocalizations::loadForSetting(QStringLiteral("en"));
        // Asks the accessibility interface, which is where a screen reader gets the name from.
        const auto heard = [](QWidget *button) {
            return QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name);
        };
        SettingsWindow w;
        // Enough lines to overflow the list; without a scroll range there would be no end to
        // leave.
        for (int i = 0; i < 200; ++i) logsAdd(logsLine(LogLevel::info, QStringLiteral("line %1").arg(i)));
        auto *view = w.show(new LogsView);
        QVERIFY(view->state().autoScrollToEnd);
        QCOMPARE(view->followButton()->glyph(), IconGlyph::block);
        QCOMPARE(heard(view->followButton()), QStringLiteral("Stop following new logs"));
        QScrollBar *bar = view->list()->verticalScrollBar();
        // It opens at the newest line.
        QTRY_VERIFY(bar->maximum() > 0);
        QTRY_COMPARE(bar->value(), bar->maximum());
        // Steps the bar the way a user's action does: triggerAction emits actionTriggered, which a
        // plain setValue would not.
        view->list()->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        QCoreApplication::processEvents();
        QVERIFY(!view->state().autoScrollToEnd);
        QCOMPARE(view->followButton()->glyph(), IconGlyph::verticalAlignTop);
        QCOMPARE(heard(view->followButton()), QStringLiteral("Follow new logs"));
        // New lines keep coming; the list stays where the user left it.
        const int at = view->list()->verticalScrollBar()->value();
        for (int i = 0; i < 20; ++i) logsAdd(logsLine(LogLevel::info, QStringLiteral("more %1").arg(i)));
        logsSettle(w);
        QCOMPARE(view->list()->verticalScrollBar()->value(), at);
        // Shows that the unchanged position is not the end, so the list really did stay behind the
        // new lines.
        QVERIFY(at < bar->maximum());
        // The state and the name turn at once; the scroll position catches up later, in the loop
        // below.
        view->followButton()->click();
        QVERIFY(view->state().autoScrollToEnd);
        QCOMPARE(heard(view->followButton()), QStringLiteral("Stop following new logs"));
        // The jump to the end runs on the window's clock.
        for (int i = 0; i < 20 && bar->value() != bar->maximum(); ++i) {
            w.time.source.advance(50);
            QCoreApplication::processEvents();
        }
        QCOMPARE(bar->value(), bar->maximum());
    }

    void detailShowsTheMaskedLine()
    {
        SettingsWindow w;
        auto *view = w.show(new LogsView);
        // The line is handed straight to the dialog and never enters the provider. It has two
        // addresses: the destination must be masked, the private source must stay readable.
        view->openDetail(logsLine(LogLevel::error, QStringLiteral("[TCP] 10.0.0.2:5 --> 93.184.216.34:443 failed")));
        auto *dialog = w.dialog<LogDetailDialog>();
        QVERIFY(dialog);
        DOVRIN_VERIFY_ACCESSIBLE_NAMES(dialog);
        QStringList texts;
        for (QLabel *l : dialog->findChildren<QLabel *>()) texts << l->text();
        QVERIFY(texts.contains(QStringLiteral("Log details")));
        QVERIFY(texts.contains(QStringLiteral("2026-12-14 10:00:00")));
        // value(0) is an empty string when no label matches. The "does not contain" check would
        // then pass, but the last check, for the source address, would fail.
        const QString shown = texts.filter(QStringLiteral("[TCP]")).value(0);
        QVERIFY2(!shown.contains(QStringLiteral("93.184.216.34")), qPrintable(shown));
        QVERIFY(shown.contains(QStringLiteral("10.0.0.2")));
    }

    // Every line goes out, the filter notwithstanding, masked as the log
    // printer masks.
    void exportIsWholeAndMasked()
    {
        SettingsWindow w;
        // Emptied so that the wait below ends on this export's bytes and not on older ones.
        m_saved.clear();
        m_cancelSave = false;
        const QString sub = QStringLiteral("https://panel.example/api/v1/client/subscribe?token=SESSIONTOKEN123");
        // Four shapes of sensitive text follow, one per line: a subscription address, a password
        // pair, an authorization header and a JSON field.
        logsAdd(logsLine(LogLevel::info, QStringLiteral("[Provider] pull ") + sub));
        logsAdd(logsLine(LogLevel::warning, QStringLiteral("login with password=hunter2word")));
        logsAdd(logsLine(LogLevel::debug, QStringLiteral("header Authorization: Bearer abc.TOKENXYZ.def")));
        logsAdd(logsLine(LogLevel::info, QStringLiteral("{\"auth_data\":\"AUTHDATA77\"}")));
        auto *view = w.show(new LogsView);
        // Leaves one of the four lines on the page, so an export that took the filtered rows would
        // be found out by the count below.
        view->addKeyword(QStringLiteral("warning"));
        QCoreApplication::processEvents();
        view->handleExport();
        QTRY_VERIFY(!m_saved.isEmpty());
        const QString text = QString::fromUtf8(m_saved);
        // Four parts also means no newline after the last line, as that would add an empty fifth.
        QCOMPARE(text.split(QLatin1Char('\n')).size(), 4);
        for (const char *secret : {"SESSIONTOKEN123", "hunter2word", "TOKENXYZ", "AUTHDATA77", "panel.example"})
            QVERIFY2(!text.contains(QLatin1String(secret)), secret);
        // The oldest line comes first, and the whole address is replaced, host included, while the
        // words before it stay.
        QVERIFY(text.startsWith(QStringLiteral("Log(logLevel: LogLevel.info, payload: [Provider] pull ****")));
        // Success is told.
        QTRY_VERIFY(w.top());
        QStringList texts;
        for (QLabel *l : w.top()->findChildren<QLabel *>()) texts << l->text();
        QVERIFY(texts.contains(QStringLiteral("Export Success")));
    }

    void cancelledExportSaysNothing()
    {
        SettingsWindow w;
        m_cancelSave = true;
        m_notices.clear();
        logsAdd(logsLine(LogLevel::info, QStringLiteral("x")));
        auto *view = w.show(new LogsView);
        view->handleExport();
        // The export has ended when the loading mark is down again.
        QTRY_VERIFY(!loadingProvider.read());
        // Gives a late message the chance to appear, so that the two checks after it mean
        // something.
        w.settle();
        QVERIFY(!w.top());
        QVERIFY(m_notices.isEmpty());
        // The service reads the flag at every export, so it must not stay set for later tests.
        m_cancelSave = false;
    }

    // A file that cannot be written is no cancel: a notice names it and
    // says why, and no success is claimed. Both fail for root too.
    void unwritableExportIsTold_data()
    {
        QTest::addColumn<QString>("target"); // under the test's folder
        // A part of the system's message, compared without regard to case.
        QTest::addColumn<QString>("reason");
        QTest::newRow("folder cannot be made: a file is in its way") << "file/sub/DovrinVPN.log" << "Not a directory";
        QTest::newRow("the path is a folder") << "folder" << "directory";
    }
    void unwritableExportIsTold()
    {
        QFETCH(QString, target);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        // Both obstacles are made for either row, a plain file and a folder; the target decides
        // which one the writer runs into.
        QFile blocker(dir.filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        // A path here switches the save service from memory to the real picker.
        m_writeTo = dir.filePath(target);
        m_notices.clear();
        SettingsWindow w;
        logsAdd(logsLine(LogLevel::info, QStringLiteral("x")));
        auto *view = w.show(new LogsView);
        view->handleExport();
        QTRY_COMPARE(m_notices.size(), 1);
        // Cleared before the checks that follow, since a failing check leaves the method at once
        // and later exports would still go to this path.
        m_writeTo.clear();
        QVERIFY2(m_notices.first().startsWith(QStringLiteral("The file %1 could not be written: ").arg(dir.filePath(target))),
                 qPrintable(m_notices.first()));
        QVERIFY2(m_notices.first().contains(reason, Qt::CaseInsensitive), qPrintable(m_notices.first()));
        // The loading mark has to come down after a failure as well, not only after success or
        // cancel.
        QTRY_VERIFY(!loadingProvider.read());
        w.settle();
        QVERIFY(!w.top());
    }
};

// The class with Q_OBJECT is declared in this .cpp, so its moc file has to be included after it.
DOVRIN_TEST_MAIN(TestLogsView)
#include "tst_logs_view.moc"
