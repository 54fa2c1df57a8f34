#include "common/file_write.h"
#include "support/test_support.h"

#include <QDir>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>

class TestFileWrite : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Writes past a limit fail the way they do on a full disk: the first
    // one comes up short. The old file must stay whole and the reason show;
    // QSaveFile alone swapped in the cut file and said it succeeded.
    void fullDiskKeepsTheOldFile_data()
    {
        QTest::addColumn<qint64>("limit"); // -1: none
        QTest::addColumn<bool>("written");
        QTest::newRow("room") << qint64(-1) << true;
        QTest::newRow("full after a few bytes") << qint64(64) << false;
        QTest::newRow("full from the start") << qint64(0) << false;
    }
    void fullDiskKeepsTheOldFile()
    {
        QFETCH(qint64, limit);
        QFETCH(bool, written);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.json"));
        const QByteArray old(1000, 'o');
        const QByteArray next(4000, 'n');
        QCOMPARE(writeFileAtomically(path, old), QString());

        std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        QString error;
        {
            rlimit small = saved;
            if (limit >= 0) small.rlim_cur = rlim_t(limit);
            setrlimit(RLIMIT_FSIZE, &small);
            error = writeFileAtomically(path, next);
            setrlimit(RLIMIT_FSIZE, &saved);
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), written ? next : old);
        QCOMPARE(error.isEmpty(), written);
        // Nothing but the file itself is left in the folder.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("settings.json")});
    }

    // The file is on disk before the swap, and the folder that holds the
    // swap after it: a power loss then brings back neither the old file
    // nor an empty one. Each sync is seen with what the target held then.
    void syncedBeforeAndAfterTheSwap_data()
    {
        QTest::addColumn<bool>("existed");
        QTest::addColumn<bool>("throughLink"); // the target lives in another folder
        QTest::newRow("new file") << false << false;
        QTest::newRow("replaced file") << true << false;
        QTest::newRow("through a link to another folder") << true << true;
    }
    void syncedBeforeAndAfterTheSwap()
    {
        QFETCH(bool, existed);
        QFETCH(bool, throughLink);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("real")));
        const QString target = dir.filePath(throughLink ? QStringLiteral("real/settings.json") : QStringLiteral("settings.json"));
        const QString path = dir.filePath(QStringLiteral("settings.json"));
        if (existed) QCOMPARE(writeFileAtomically(target, "old"), QString());
        if (throughLink) QVERIFY(QFile::link(target, dir.filePath(QStringLiteral("settings.json"))));
        const auto contents = [&target] {
            QFile file(target);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
        };
        QString temporary;
        filewrite::setCreatedHook([&](const QString &made) { temporary = made; });
        QList<QPair<QString, QByteArray>> syncs;
        filewrite::setSyncedHook([&](const QString &synced) { syncs.append({synced, contents()}); });
        const QString error = writeFileAtomically(path, "new");
        filewrite::setSyncedHook({});
        filewrite::setCreatedHook({});
        QCOMPARE(error, QString());
        const QByteArray before = existed ? QByteArray("old") : QByteArray("<none>");
        const QList<QPair<QString, QByteArray>> expected{{temporary, before},
                                                         {QFileInfo(target).absolutePath(), QByteArray("new")}};
        QCOMPARE(syncs, expected);
    }

    // What a write cut short leaves beside its target is removed at the
    // next start; nothing else is, whatever its name looks like.
    void leftoversOfCutWrites_data()
    {
        QTest::addColumn<QString>("name"); // "<cut>": what a write to config.yaml left
        QTest::addColumn<QString>("kind"); // "file", "link", "folder"
        QTest::addColumn<bool>("removed");
        QTest::newRow("left by a write cut short") << "<cut>" << "file" << true;
        QTest::newRow("the settings' own") << ".shared_preferences.json.a1B2c3.dovrin-tmp" << "file" << true;
        QTest::newRow("the file itself") << "config.yaml" << "file" << false;
        QTest::newRow("the user's backup") << "config.yaml.backup" << "file" << false;
        QTest::newRow("another program's hidden file") << ".config.yaml.swp" << "file" << false;
        QTest::newRow("marked, but not six letters") << ".config.yaml.a1B2.dovrin-tmp" << "file" << false;
        QTest::newRow("a link of that name") << ".config.yaml.a1B2c3.dovrin-tmp" << "link" << false;
        QTest::newRow("a folder of that name") << ".config.yaml.a1B2c3.dovrin-tmp" << "folder" << false;
    }
    void leftoversOfCutWrites()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(bool, removed);
        QTemporaryDir dir;
        QTemporaryDir elsewhere;
        const QString config = dir.filePath(QStringLiteral("config.yaml"));
        QCOMPARE(writeFileAtomically(config, "mode: rule\n"), QString());
        if (name == "<cut>") {
            // A write's temporary file, as the write made it, is kept back.
            QString temporary;
            filewrite::setCreatedHook([&](const QString &made) { temporary = made; });
            QCOMPARE(writeFileAtomically(config, "mode: global\n"), QString());
            filewrite::setCreatedHook({});
            QVERIFY(QFile::copy(config, temporary));
            name = QFileInfo(temporary).fileName();
        }
        const QString path = dir.filePath(name);
        const QString pointedAt = elsewhere.filePath(QStringLiteral("kept"));
        if (kind == "file" && name != "config.yaml") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (kind == "link") {
            QFile file(pointedAt);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(QFile::link(pointedAt, path));
        } else if (kind == "folder") {
            QVERIFY(QDir(dir.path()).mkdir(name));
        }
        QCOMPARE(removeLeftoverTemporaries(dir.path()), removed ? 1 : 0);
        QCOMPARE(QFileInfo::exists(path) || QFileInfo(path).isSymLink(), !removed);
        QVERIFY(QFileInfo::exists(config));
        if (kind == "link") QVERIFY(QFileInfo::exists(pointedAt));
    }
};

DOVRIN_TEST_CORE_MAIN(TestFileWrite)
#include "tst_file_write.moc"
