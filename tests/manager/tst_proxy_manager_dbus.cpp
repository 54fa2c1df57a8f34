// The proxy manager with the application's own hooks against the real
// gsettings on a private dconf store (scripts/with-dbus.sh): a launch leaves
// the user's own setting alone; the proxy started and at once stopped
// leaves the desktop switched off.
#include "../providers/state_fixture.h"
#include "support/gsettings_schemas.h"
#include "support/test_support.h"
#include "support/tool_recorder.h"

#include <QAbstractButton>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "common/app_path.h"
#include "l10n/app_localizations.h"
#include "manager/shell_managers.h"
#include "plugins/proxy.h"
#include "widgets/first_frame.h"

class TestProxyManagerDbus : public QObject {
    Q_OBJECT

    static QString proxyMode() { return testsupport::desktopProxyMode(); }
    // As a proxy left on by an earlier run would have it.
    static void leaveSwitchedOn() { testsupport::gsettings({"set", "org.gnome.system.proxy", "mode", "manual"}); }

    static QAbstractButton *shownButton(QWidget &window, const QString &text)
    {
        for (QAbstractButton *b : window.findChildren<QAbstractButton *>())
            if (b->isVisible() && b->text() == text) return b;
        return nullptr;
    }

    QTemporaryDir m_home;

    // The clears the recorder saw (the test's own reads go through it too).
    static qsizetype clears(const testsupport::ToolRecorder &tools)
    {
        qsizetype n = 0;
        for (const QStringList &run : tools.runs()) n += run.value(run.size() - 1) == QLatin1String("none");
        return n;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) QSKIP("needs scripts/with-dbus.sh");
        if (QStandardPaths::findExecutable("gsettings").isEmpty()) QSKIP("gsettings is not installed");
        qputenv("XDG_CURRENT_DESKTOP", "GNOME");
    }

    // What an earlier run left set and a launch could not clear is told in
    // a message with two different answers: Cancel closes it, Retry clears
    // again. (First: the application's record is read once, at its first use.)
    void retryInTheMessageClearsAgain()
    {
        resetState();
        AppLocalizations::load(l10n::Locale{QStringLiteral("en"), {}, std::nullopt});
        leaveSwitchedOn();
        appPath().setHomeDirOverride(m_home.path());
        QFile record(appPath().systemProxyRecordPath());
        QVERIFY(record.open(QIODevice::WriteOnly));
        record.write("gnome 127.0.0.1:7892\n");
        record.close();
        testsupport::ToolRecorder tools({"gsettings"});
        QVERIFY(tools.isValid());
        tools.passThrough();
        tools.failOn("gsettings", "none");
        testsupport::PaintCounter window;
        window.resize(600, 500);
        new ProxyManager(new QWidget, &window);
        window.show();
        QAbstractButton *retry = nullptr;
        QTRY_VERIFY((retry = shownButton(window, "Retry")) != nullptr);
        QVERIFY(shownButton(window, "Cancel"));
        QCOMPARE(clears(tools), 1);
        QCOMPARE(proxyMode(), QStringLiteral("'manual'"));
        tools.mend("gsettings");
        retry->click();
        QTRY_COMPARE(clears(tools), 2);
        QTRY_COMPARE(plugins::proxy().running(), 0);
        QCOMPARE(proxyMode(), QStringLiteral("'none'"));
        QVERIFY(!QFileInfo::exists(appPath().systemProxyRecordPath()));
        // Cleared: no further message.
        testsupport::turnLoop();
        QVERIFY(!shownButton(window, "Retry"));
    }

    // The user's own proxy setting is left alone at launch; a start that
    // completes as the core goes down, or Stop pressed as the proxy came
    // up (the manager hears a start and a stop in one turn), ends with the
    // desktop switched off.
    void launchLeavesTheUsersOwnStartThenStopEndsSwitchedOff()
    {
        resetState();
        leaveSwitchedOn();
        testsupport::PaintCounter window;
        window.resize(200, 100);
        auto *manager = new ProxyManager(new QWidget, &window);
        bool shown = false;
        whenFirstFrameShown(manager, [&shown] { shown = true; });
        window.show();
        QTRY_VERIFY(shown);
        // The manager's own first-frame work is queued beside this one.
        testsupport::turnLoop();
        QTRY_COMPARE(plugins::proxy().running(), 0);
        QCOMPARE(proxyMode(), QStringLiteral("'manual'"));
        for (int round = 0; round < 10; ++round) {
            leaveSwitchedOn();
            runTimeProvider.set(1000 + round);
            runTimeProvider.set(std::nullopt);
            QTRY_COMPARE(plugins::proxy().running(), 0);
            QCOMPARE(proxyMode(), QStringLiteral("'none'"));
        }
    }
};

DOVRIN_TEST_MAIN(TestProxyManagerDbus)
#include "tst_proxy_manager_dbus.moc"
