#include "common/app_path.h"
#include "common/common_print.h"
#include "common/file_write.h"
#include "common/preferences.h"
#include "common/window.h"
#include "core/core_controller.h"
#include "core/core_test_helpers.h"
#include "startup.h"
#include "common/timer_source.h"
#include "support/test_support.h"

#include <QJsonDocument>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>

namespace {
void writeStartupFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}
} // namespace

class TestStartup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { preferences().clearPreferences(); }

    void settingsFromTheStore_data()
    {
        QTest::addColumn<QString>("config");       // "-": absent
        QTest::addColumn<QString>("clashConfig");  // "-": absent
        QTest::addColumn<bool>("unreadable");
        QTest::addColumn<int>("mixedPort");
        QTest::newRow("first start") << "-" << "-" << false << 7892;
        QTest::newRow("stored document") << R"({"patchClashConfig":{"mixed-port":7000}})" << "-" << false << 7000;
        QTest::newRow("legacy key only") << "-" << R"({"mixed-port":7111})" << false << 7111;
        QTest::newRow("half a document") << "{" << "-" << true << 7892;
        // The migrated document has no profiles either: still unreadable.
        QTest::newRow("half a document and a legacy key") << "{" << R"({"mixed-port":7111})" << true << 7111;
    }
    void settingsFromTheStore()
    {
        QFETCH(QString, config);
        QFETCH(QString, clashConfig);
        QFETCH(bool, unreadable);
        QFETCH(int, mixedPort);
        if (config != QLatin1String("-")) preferences().setString(QStringLiteral("config"), config);
        if (clashConfig != QLatin1String("-")) preferences().setString(QStringLiteral("clash_config"), clashConfig);
        QStringList logged;
        commonPrint().setPrinter([&](const QString &line) { logged.append(line); });
        const startup::LoadedSettings loaded = startup::loadSettings(preferences());
        commonPrint().setPrinter({});
        QCOMPARE(loaded.unreadable, unreadable);
        QCOMPARE(loaded.config.patchClashConfig.mixedPort, mixedPort);
        QVERIFY(!loaded.config.appSetting.locale.has_value());
        if (unreadable) QVERIFY(logged.join(QLatin1Char('\n')).contains(QStringLiteral("[APP] 读取Config失败: ")));
        if (clashConfig != QLatin1String("-")) {
            // Migrated once: the legacy key is gone and the document carries it.
            QVERIFY(!preferences().getString(QStringLiteral("clash_config")));
            const auto stored = QJsonDocument::fromJson(preferences().getString(QStringLiteral("config"))->toUtf8());
            QCOMPARE(stored.object().value(QStringLiteral("patchClashConfig")).toObject().value(QStringLiteral("mixed-port")).toInt(),
                     mixedPort);
        }
    }

    // The legacy key goes with the save of the document that carries it,
    // in one write. A save that fails (the disk full: the small store
    // without the key still fits, the whole document does not) leaves the
    // old layout for the next start to migrate, unless a later write of the
    // run succeeds: that one carries the migrated document without the old
    // key, so the old settings never come back over newer ones.
    void failedMigrationSave_data()
    {
        QTest::addColumn<QString>("later"); // what the run writes after it
        QTest::addColumn<int>("nextStartPort");
        QTest::newRow("nothing: migrated at the next start") << "nothing" << 7111;
        QTest::newRow("newer settings saved") << "settings" << 7222;
        QTest::newRow("another value saved") << "flag" << 7111;
    }
    void failedMigrationSave()
    {
        QFETCH(QString, later);
        QFETCH(int, nextStartPort);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("prefs.json"));
        const QByteArray legacy =
            QJsonDocument(QJsonObject{{QStringLiteral("clash_config"), QStringLiteral(R"({"mixed-port":7111})")}}).toJson(
                QJsonDocument::Compact);
        writeStartupFile(file, legacy);
        QStringList logged;
        commonPrint().setPrinter([&](const QString &line) { logged.append(line); });
        const auto quiet = qScopeGuard([] { commonPrint().setPrinter({}); });
        {
            Preferences store(file);
            QVERIFY(store.isInit());
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit saved{};
            getrlimit(RLIMIT_FSIZE, &saved);
            rlimit full = saved;
            full.rlim_cur = rlim_t(legacy.size());
            setrlimit(RLIMIT_FSIZE, &full);
            const startup::LoadedSettings loaded = startup::loadSettings(store);
            setrlimit(RLIMIT_FSIZE, &saved);
            // In use for this run all the same.
            QCOMPARE(loaded.config.patchClashConfig.mixedPort, 7111);
            {
                QFile stored(file);
                QVERIFY(stored.open(QIODevice::ReadOnly));
                QCOMPARE(stored.readAll(), legacy);
            }
            QVERIFY2(logged.join(QLatin1Char('\n')).contains(QStringLiteral("migrated settings not saved")),
                     qPrintable(logged.join('\n')));
            // The room is back for what the run writes later.
            if (later == "settings") {
                const Config newer =
                    loaded.config.with(&Config::patchClashConfig, loaded.config.patchClashConfig.with(&ClashConfig::mixedPort, 7222));
                QVERIFY(store.setString(QStringLiteral("config"), QString::fromUtf8(newer.toJsonText())));
            } else if (later == "flag") {
                QVERIFY(store.setBool(QStringLiteral("autoLogin"), true));
            }
        }

        Preferences nextStart(file);
        QCOMPARE(startup::loadSettings(nextStart).config.patchClashConfig.mixedPort, nextStartPort);
        QVERIFY(!nextStart.getString(QStringLiteral("clash_config")));
        Preferences after(file);
        QVERIFY(!after.getString(QStringLiteral("clash_config")));
        const auto document = QJsonDocument::fromJson(after.getString(QStringLiteral("config")).value_or(QString()).toUtf8());
        QCOMPARE(document.object()[QStringLiteral("patchClashConfig")][QStringLiteral("mixed-port")].toInt(), nextStartPort);
        QCOMPARE(after.getBool(QStringLiteral("autoLogin")).value_or(false), later == "flag");
    }

    // A store file that cannot be read hides the settings: nothing may be
    // tidied away on account of the defaults that stand in.
    void unopenedStoreCountsAsUnreadable()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("prefs.json"));
        writeStartupFile(file, "{\"config\": \"half");
        Preferences store(file);
        commonPrint().setPrinter([](const QString &) {});
        const startup::LoadedSettings loaded = startup::loadSettings(store);
        commonPrint().setPrinter({});
        QVERIFY(loaded.unreadable);
        QVERIFY(loaded.config.profiles.isEmpty());
    }

    // A store that opens but holds a settings document that does not read
    // (cut short, garbage, a wrong type): the defaults stand in, and the
    // whole file is copied aside first, because the next save replaces the
    // document. The user is told where, once.
    void unreadableDocumentIsKeptAsideBeforeTheDefaults_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<bool>("keptAside");
        QTest::newRow("cut short") << QByteArray("{\"profiles\":[{\"id\":\"data\",\"url\":\"https:/\x2fs") << true;
        QTest::newRow("garbage") << QByteArray("\x01\xff garbage \x7f") << true;
        QTest::newRow("wrong type") << QByteArray(R"({"currentProfileId": 3})") << true;
        QTest::newRow("readable") << QByteArray(R"({"overrideDns": true})") << false;
    }
    void unreadableDocumentIsKeptAsideBeforeTheDefaults()
    {
        QFETCH(QByteArray, config);
        QFETCH(bool, keptAside);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("prefs.json"));
        const QByteArray original =
            QJsonDocument(QJsonObject{{QStringLiteral("config"), QString::fromUtf8(config)},
                                      {QStringLiteral("hasLoggedInBefore"), true}})
                .toJson();
        writeStartupFile(file, original);
        Preferences store(file);
        commonPrint().setPrinter([](const QString &) {});
        const startup::LoadedSettings loaded = startup::loadSettings(store);
        commonPrint().setPrinter({});
        QCOMPARE(loaded.unreadable, keptAside);
        QCOMPARE(loaded.keptAside.isEmpty(), !keptAside);
        QCOMPARE(startup::takeSettingsKeptAside(), loaded.keptAside);
        QVERIFY(startup::takeSettingsKeptAside().isEmpty());
        if (!keptAside) return;
        QVERIFY2(loaded.keptAside.startsWith(file + QStringLiteral(".corrupt-")), qPrintable(loaded.keptAside));
        QVERIFY(loaded.config.profiles.isEmpty());
        // The defaults are saved over the document; the copy stays as it was.
        QVERIFY(store.setString(QStringLiteral("config"), QString::fromUtf8(loaded.config.toJsonText())));
        QFile copy(loaded.keptAside);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), original);
    }

    // The lock comes before anything that talks to the core: a second copy
    // must not start a core bridge (which binds a socket) to tidy the store,
    // nor remove what another copy's writes have under way.
    void tidyUpOnlyOnceTheLockIsHeld_data()
    {
        QTest::addColumn<bool>("lockFree");
        QTest::newRow("another copy holds the lock") << false;
        QTest::newRow("this copy takes the lock") << true;
    }
    void tidyUpOnlyOnceTheLockIsHeld()
    {
        QFETCH(bool, lockFree);
        BridgeSandbox box;
        // The clock stands still: on a busy machine the core may take longer
        // to come up than a call waits for its connection, and the tidy-up's
        // calls would give up before it.
        ManualTimeScope time;
        std::unique_ptr<CoreService> service;
        std::unique_ptr<CoreController> core;
        const auto bridge = [&]() -> CoreController & {
            if (!core) {
                service = std::make_unique<CoreService>();
                core = std::make_unique<CoreController>(*service);
            }
            return *core;
        };
        const QString stale = appPath().profilesPath() + QStringLiteral("/stale.yaml");
        writeStartupFile(stale, "proxies: []\n");
        // Writes a crash cut short left these: the core's configuration and
        // a profile being checked, secrets and all; only the copy that holds
        // the lock removes them.
        QStringList leftovers;
        for (const QString &written : {appPath().configFilePath(), appPath().validateFilePath()}) {
            QCOMPARE(makePrivateFolders(QFileInfo(written).path()), 0);
            filewrite::setCreatedHook([&leftovers](const QString &temporary) { leftovers << temporary; });
            QCOMPARE(writeFileAtomically(written, "{}"), QString());
        }
        filewrite::setCreatedHook({});
        for (const QString &left : std::as_const(leftovers)) writeStartupFile(left, "password: secret\n");

        QList<int> exits;
        platform::Window window(nullptr, nullptr,
                                {[lockFree]() -> QCoro::Task<bool> { co_return lockFree; },
                                 [&exits](int code) { exits << code; }});
        commonPrint().setPrinter([](const QString &) {});
        const bool owner = QCoro::waitFor(startup::initApp(0, window, bridge));
        QCOMPARE(owner, lockFree);
        if (lockFree) {
            QVERIFY(exits.isEmpty());
            // Its requests are answered once the core is connected, as the
            // controller's start-up does.
            QVERIFY(core);
            QCOMPARE(QCoro::waitFor(core->preload()), QString());
            QTRY_VERIFY(!QFileInfo::exists(stale));
            for (const QString &left : std::as_const(leftovers)) QVERIFY2(!QFileInfo::exists(left), qPrintable(left));
        } else {
            QCOMPARE(exits, QList<int>{0});
            // Whatever the start-up left queued has run.
            QCoreApplication::sendPostedEvents();
            QVERIFY(!core);
            QVERIFY(!QFileInfo::exists(box.socketPath()));
            QVERIFY(QFileInfo::exists(stale));
            for (const QString &left : std::as_const(leftovers)) QVERIFY(QFileInfo::exists(left));
        }
        for (const QString &left : std::as_const(leftovers)) QFile::remove(left);
        if (core) core->destroy();
        commonPrint().setPrinter({});
        QFile::remove(stale);
    }

    void unownedEntriesOnly()
    {
        QTemporaryDir dir;
        const QString profiles = dir.filePath(QStringLiteral("profiles"));
        const QString providers = profiles + QStringLiteral("/providers");
        for (const QString &p : {providers + QStringLiteral("/a/proxies"), providers + QStringLiteral("/b/rules")}) QDir().mkpath(p);
        for (const QString &f : {QStringLiteral("a.yaml"), QStringLiteral("b.yaml")}) {
            QFile file(profiles + QLatin1Char('/') + f);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QStringList stale = startup::unownedProfileEntries(profiles, providers, {QStringLiteral("a")});
        stale.sort();
        QCOMPARE(stale, (QStringList{profiles + QStringLiteral("/b.yaml"), providers + QStringLiteral("/b")}));
        QVERIFY(startup::unownedProfileEntries(dir.filePath(QStringLiteral("missing")), dir.filePath(QStringLiteral("none")), {}).isEmpty());
    }

    void accentFallsBack()
    {
        // Offscreen there is a palette; either way the colour is opaque and valid.
        QVERIFY(startup::accentColor().isValid());
        QCOMPARE(startup::kFallbackAccent, QRgb(0xFF1976D2));
    }
};

DOVRIN_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
