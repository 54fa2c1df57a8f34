// The files that hold the user's secrets (the preference store with the
// subscription address and token, the core's configuration and the profiles
// with the proxies' passwords) are readable by their owner alone, whichever
// writer wrote them, whatever the umask, and also where an older version
// left them readable by others; from the moment they exist, so another user
// who can enter the folder never opens one. The folders made for them are
// the owner's alone too.
#include "common/app_path.h"
#include "common/common_print.h"
#include "common/file_write.h"
#include "common/preferences.h"
#include "common/profile_store.h"
#include "common/real_config.h"
#include "common/single_instance_lock.h"
#include "support/test_support.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <qcoro/qcorotask.h>

#include <sys/stat.h>

namespace tst_secret_files {

void writeReadableByAll(const QString &path, const QByteArray &bytes)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);
}

} // namespace tst_secret_files

using namespace tst_secret_files;

class TestSecretFiles : public QObject {
    Q_OBJECT

    mode_t m_umask = 0;

private Q_SLOTS:
    // The usual umask, under which a file is made readable by all.
    void init() { m_umask = ::umask(022); }
    void cleanup()
    {
        ::umask(m_umask);
        filewrite::setCreatedHook({});
    }

    void writtenForTheOwnerAlone_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<bool>("existedReadable");
        for (const char *writer : {"preference store", "core configuration", "profile"}) {
            QTest::addRow("%s, new", writer) << QString::fromLatin1(writer) << false;
            QTest::addRow("%s, readable by all before", writer) << QString::fromLatin1(writer) << true;
        }
        // Its copy is always new; the store it copies was readable by all.
        QTest::newRow("preference store kept aside") << "preference store kept aside" << true;
    }
    void writtenForTheOwnerAlone()
    {
        QFETCH(QString, writer);
        QFETCH(bool, existedReadable);
        QTemporaryDir base;
        // The writer makes the folder it writes in, unless it was there.
        const QString folder = base.filePath(QStringLiteral("data"));
        QDir dir(folder);
        // The mode of every temporary file the moment it was made.
        QStringList modesAtCreation;
        filewrite::setCreatedHook([&](const QString &temporary) { modesAtCreation << QString::number(testsupport::fileMode(temporary), 8); });
        QString written;
        if (writer == "preference store") {
            written = dir.filePath("shared_preferences.json");
            if (existedReadable) writeReadableByAll(written, "{}");
            Preferences store(written);
            const QString settings = QStringLiteral("{\"profiles\":[{\"id\":\"data\",\"url\":\"https://s.example/sub?token=t\"}]}");
            QVERIFY(store.setString("config", settings));
        } else if (writer == "preference store kept aside") {
            // A document that does not read is copied aside, secrets and all,
            // before the defaults are saved over it.
            const QString file = dir.filePath("shared_preferences.json");
            // The document is cut short inside the subscription address.
            const QByteArray storeText = QJsonDocument(QJsonObject{{QStringLiteral("config"),
                                                                     QStringLiteral("{\"profiles\":[{\"url\":\"https://s.example/sub?token=t")}})
                                             .toJson();
            writeReadableByAll(file, storeText);
            Preferences store(file);
            QVERIFY(store.isInit());
            commonPrint().setPrinter([](const QString &) {});
            written = store.copyAside();
            commonPrint().setPrinter({});
            QVERIFY(!written.isEmpty());
        } else if (writer == "core configuration") {
            written = dir.filePath("config.yaml");
            if (existedReadable) writeReadableByAll(written, "old");
            yaml::Map config;
            config.set(QStringLiteral("proxies"), yaml::Node(QStringLiteral("password: secret")));
            QCOMPARE(writeRealConfig(written, config), QString());
        } else if (writer == "profile") {
            written = dir.filePath("profiles/data.yaml");
            if (existedReadable) writeReadableByAll(written, "old");
            ProfileStore store(ProfileStore::Hooks{
                {},
                [](QByteArray) -> QCoro::Task<QString> { co_return QString(); },
                [written](QString) { return written; },
                [] { return QDateTime::currentDateTime(); },
            });
            Profile profile;
            profile.id = QStringLiteral("data");
            const Result<Profile> saved =
                QCoro::waitFor(store.saveFile(profile, "proxies:\n  - {name: a, password: secret}\n"));
            QVERIFY2(saved.isSuccess(), qPrintable(saved.message));
        }
        QCOMPARE(QString::number(testsupport::fileMode(written), 8), QStringLiteral("600"));
        QVERIFY(!modesAtCreation.isEmpty());
        for (const QString &mode : modesAtCreation) QCOMPARE(mode, QStringLiteral("600"));
        if (!existedReadable) QCOMPARE(QString::number(testsupport::fileMode(QFileInfo(written).absolutePath()), 8), QStringLiteral("700"));
    }

    // The folders the application makes for its data, parents included,
    // are the owner's alone (0700), whatever the umask takes away, even the
    // owner's own bits; a folder that was there keeps its mode.
    void dataFoldersForTheOwnerAlone_data()
    {
        QTest::addColumn<QString>("maker");
        QTest::addColumn<int>("mask");
        for (const char *maker : {"application home", "single-instance lock"}) {
            for (const int mask : {022, 077, 0277})
                QTest::addRow("%s, umask %03o", maker, mask) << QString::fromLatin1(maker) << mask;
        }
    }
    void dataFoldersForTheOwnerAlone()
    {
        QFETCH(QString, maker);
        QFETCH(int, mask);
        QTemporaryDir base;
        ::umask(mode_t(mask));
        QVERIFY(::chmod(QFile::encodeName(base.path()).constData(), 0755) == 0);
        const QString parent = base.filePath(QStringLiteral("share"));
        const QString folder = parent + QStringLiteral("/DovrinVPN");
        if (maker == "application home") {
            appPath().setHomeDirOverride(folder);
            const QString home = appPath().homeDirPath();
            appPath().setHomeDirOverride(QString());
            QCOMPARE(home, folder);
        } else {
            platform::SingleInstanceLock lock;
            QVERIFY2(lock.acquireAt(folder + QStringLiteral("/Dovrin.lock")), qPrintable(lock.error()));
        }
        QCOMPARE(QString::number(testsupport::fileMode(folder), 8), QStringLiteral("700"));
        QCOMPARE(QString::number(testsupport::fileMode(parent), 8), QStringLiteral("700"));
        QCOMPARE(QString::number(testsupport::fileMode(base.path()), 8), QStringLiteral("755"));
        // And the application can keep its files there.
        QCOMPARE(writeFileAtomically(folder + QStringLiteral("/shared_preferences.json"), "{}", FileAccess::ownerOnly),
                 QString());
    }
};

DOVRIN_TEST_CORE_MAIN(TestSecretFiles)
#include "tst_secret_files.moc"
