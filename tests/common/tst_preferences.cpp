/*
 * Runs the preference store on temporary folders, then checks the file paths the application
 * derives from its home folder. The store tests differ in what lies at prefs.json beforehand:
 * nothing, a half-written document, or a folder. Each builds a Preferences on that path, asks
 * whether it is usable, and tries reads and writes on it. What really reached the disk is judged
 * by opening another Preferences on the same path.
 */
#include "common/app_path.h"
#include "common/preferences.h"
#include "support/test_support.h"

#include <QTemporaryDir>

class TestPreferences : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundTripAndMissingKeys()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("prefs.json"));
        {
            Preferences p(file);
            // The file does not exist yet: a missing file is a usable empty store, unlike an
            // unreadable one.
            QVERIFY(p.isInit());
            QVERIFY(!p.getString(QStringLiteral("config")));
            QVERIFY(!p.getBool(QStringLiteral("autoLogin")));
            QVERIFY(p.setString(QStringLiteral("config"), QStringLiteral("{\"a\":1}")));
            QVERIFY(p.setBool(QStringLiteral("autoLogin"), true));
            QVERIFY(p.remove(QStringLiteral("missing")));
        }
        // The first store has gone out of scope, so these values can only come from the file.
        Preferences reopened(file);
        QCOMPARE(reopened.getString(QStringLiteral("config")), std::optional<QString>(QStringLiteral("{\"a\":1}")));
        QCOMPARE(reopened.getBool(QStringLiteral("autoLogin")), std::optional<bool>(true));
        // A value of another type reads as absent.
        QVERIFY(!reopened.getBool(QStringLiteral("config")));
        QVERIFY(reopened.clearPreferences());
        QVERIFY(!Preferences(file).getString(QStringLiteral("config")));
    }

    // An unreadable file stays where it is until the user agrees to clear
    // the store; then it moves aside, whole, and a fresh store begins.
    void corruptFileIsKeptAside()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("prefs.json"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The text ends inside a JSON string, so it cannot parse. The same bytes are expected
        // later in the moved file.
        f.write("{\"config\": \"half");
        f.close();
        Preferences p(file);
        QVERIFY(!p.isInit());
        QVERIFY(!p.setBool(QStringLiteral("autoLogin"), true));
        QVERIFY(!p.getBool(QStringLiteral("autoLogin")));
        // Taken before the move, since the store must name the target in advance and then use
        // exactly that name.
        const QString aside = p.asidePath();
        QVERIFY(aside.startsWith(file + QStringLiteral(".corrupt-")));
        QVERIFY(QFileInfo::exists(file));
        QVERIFY(!QFileInfo::exists(aside));

        QVERIFY(p.keepAside());
        QVERIFY(!QFileInfo::exists(file));
        QFile kept(aside);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("{\"config\": \"half"));
        QVERIFY(Preferences(file).isInit());
        // A readable store has nothing to keep aside.
        QVERIFY(Preferences(file).asidePath().isEmpty());
    }

    void unavailableStoreFailsEveryWrite()
    {
        QTemporaryDir dir;
        // A folder where the file should be: the store cannot open.
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("prefs.json"))));
        Preferences p(dir.filePath(QStringLiteral("prefs.json")));
        QVERIFY(!p.isInit());
        QCOMPARE(p.setBool(QStringLiteral("autoLogin"), true), false);
        QVERIFY(!p.getBool(QStringLiteral("autoLogin")));
        QVERIFY(!p.clearPreferences());
        // Keeping aside fails here too: it is no way out when a folder holds the path.
        QVERIFY(!p.keepAside());
    }

    void pathCatalogue()
    {
        AppPath paths;
        QTemporaryDir dir;
        paths.setHomeDirOverride(dir.path());
        QCOMPARE(paths.getProfilePath(QStringLiteral("data")), dir.path() + QStringLiteral("/profiles/data.yaml"));
        QCOMPARE(paths.getProvidersDirPath(QStringLiteral("data")), dir.path() + QStringLiteral("/profiles/providers/data"));
        const QString a = paths.validateFilePath(), b = paths.validateFilePath();
        // Two calls in a row must differ, so that two validations do not share one temporary file.
        QVERIFY(a != b);
        QCOMPARE(QFileInfo(a).absolutePath(), dir.path() + QStringLiteral("/temp"));
        QCOMPARE(QFileInfo(paths.corePath()).fileName(), QStringLiteral("DovrinCore"));
        QCOMPARE(QFileInfo(paths.lockFilePath()).fileName(), QStringLiteral("Dovrin.lock"));
    }
};

DOVRIN_TEST_CORE_MAIN(TestPreferences)
#include "tst_preferences.moc"
