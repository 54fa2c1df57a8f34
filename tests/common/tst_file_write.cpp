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
};

DOVRIN_TEST_CORE_MAIN(TestFileWrite)
#include "tst_file_write.moc"
