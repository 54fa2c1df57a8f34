#include "common/common_print.h"
#include "common/preferences.h"
#include "startup.h"
#include "support/test_support.h"

#include <QJsonDocument>
#include <QTemporaryDir>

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
        const startup::LoadedSettings loaded = startup::loadSettings();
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
