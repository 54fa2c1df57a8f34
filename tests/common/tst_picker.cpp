/*
 * Checks how the picker reads a chosen file and saves content to a chosen path, without opening a
 * real dialog. FakeDialogs answers as the user would and records the start folder and suggested
 * name it was given. The Picker takes that fake and a callback for the start folder, and
 * QCoro::waitFor runs its coroutines to their end inside the plain test slots. Answers have to be
 * set before the call, and the files themselves are real ones in temporary folders. A cancel, a
 * failure and a file that is too large each have to be told apart by the result.
 */
#include <QTemporaryDir>
#include <sys/stat.h>

#include "common/picker.h"
#include "support/test_support.h"

using namespace platform;

namespace {

// Returns a copy: QCoro's Task moves from an lvalue of another type given
// to co_return, which would empty the member after the first call.
class FakeDialogs final : public FileDialogs {
public:
    // What the user chose. Left empty, as it is by default, it stands for a cancelled dialog.
    std::optional<QString> answer;
    // Gets one entry per call, for opening and saving alike, while suggested holds just the name
    // of the latest save.
    QStringList startDirs;
    QString suggested;
    QCoro::Task<std::optional<QString>> openFile(QString startDir) override
    {
        startDirs << startDir;
        co_return std::optional<QString>(answer);
    }
    QCoro::Task<std::optional<QString>> saveFile(QString startDir, QString suggestedName) override
    {
        startDirs << startDir;
        suggested = suggestedName;
        co_return std::optional<QString>(answer);
    }
};

} // namespace

class TestPicker : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pickedFileCarriesNameAndContent()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath("profile.yaml"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The length is given because the content has a NUL inside. Taken as a C string it would
        // end after 12 of the 19 bytes, and the test could not show that binary content survives.
        file.write(QByteArray("proxies: []\n\0binary", 19));
        // Closing flushes the buffer, so the picker finds the whole content on disk.
        file.close();
        FakeDialogs dialogs;
        dialogs.answer = file.fileName();
        Picker picker(&dialogs, [&] { return dir.path(); });
        const auto picked = QCoro::waitFor(picker.pickerFile());
        QVERIFY(picked);
        QCOMPARE(picked->name, QStringLiteral("profile.yaml"));
        QCOMPARE(picked->bytes, QByteArray("proxies: []\n\0binary", 19));
        QCOMPARE(dialogs.startDirs, QStringList{dir.path()});
    }

    // Only a regular file is read, within the caller's limit: a device
    // never ends, a FIFO waits for a writer that never comes (the open
    // itself would wait), a folder holds no content.
    void onlyRegularFilesWithinTheLimit_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("limit"); // -1: none
        QTest::addColumn<bool>("picked");
        QTest::addColumn<bool>("tooLarge");
        // Where picked is false no result comes back at all, so tooLarge has no meaning in those
        // rows.
        QTest::newRow("FIFO") << "fifo" << qint64(1024) << false << false;
        QTest::newRow("FIFO, no limit") << "fifo" << qint64(-1) << false << false;
        QTest::newRow("endless device") << "/dev/zero" << qint64(1024) << false << false;
        QTest::newRow("endless device, no limit") << "/dev/zero" << qint64(-1) << false << false;
        QTest::newRow("folder") << "folder" << qint64(1024) << false << false;
        // The file holds the 5 bytes "12345". A limit of 5 still lets it through, and a limit of 4
        // gives a result that is marked too large, which differs from no result.
        QTest::newRow("file at the limit") << "file" << qint64(5) << true << false;
        QTest::newRow("file one past the limit") << "file" << qint64(4) << true << true;
    }
    void onlyRegularFilesWithinTheLimit()
    {
        QFETCH(QString, kind);
        QFETCH(qint64, limit);
        QFETCH(bool, picked);
        QFETCH(bool, tooLarge);
        QTemporaryDir dir;
        QString path = dir.filePath(kind);
        if (kind == QLatin1String("fifo")) {
            // No writer is ever opened on this FIFO, so a picker that opened it in the usual
            // blocking way would hang the test instead of failing it.
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir(dir.path()).mkdir(kind));
        } else if (kind == QLatin1String("file")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("12345");
        } else {
            // The device's own absolute path replaces the one built in the temporary folder.
            path = kind;
            if (!QFileInfo(path).exists()) QSKIP("no /dev/zero on this machine");
        }
        FakeDialogs dialogs;
        dialogs.answer = path;
        Picker picker(&dialogs, [&] { return dir.path(); });
        const auto result = QCoro::waitFor(picker.pickerFile(limit < 0 ? std::nullopt : std::optional(limit)));
        QCOMPARE(result.has_value(), picked);
        // Nothing was picked, so there is no result to look into below.
        if (!picked) return;
        QCOMPARE(result->tooLarge, tooLarge);
        // A file past the limit comes back without content, not with its first 4 bytes.
        QCOMPARE(result->bytes, tooLarge ? QByteArray() : QByteArray("12345"));
    }

    void cancelledOpenIsNone()
    {
        FakeDialogs dialogs;
        Picker picker(&dialogs, [] { return QStringLiteral("/downloads"); });
        QVERIFY(!QCoro::waitFor(picker.pickerFile()));
    }

    void saveCreatesParentsAndReplacesContent()
    {
        QTemporaryDir dir;
        // Neither "new" nor "sub" exists yet, so the save has to make both folders before it can
        // write.
        const QString target = dir.filePath("new/sub/DovrinVPN-2024.log");
        FakeDialogs dialogs;
        dialogs.answer = target;
        Picker picker(&dialogs, [&] { return dir.path(); });
        // An empty failure next to a path means the file was written. Both saves must equal this
        // value.
        const SavedFile written{target, QString()};
        QCOMPARE(QCoro::waitFor(picker.saveFile("DovrinVPN.log", "a much longer first content")), written);
        // The second content is shorter on purpose. If the old file were overwritten without being
        // cut, the end of the first text would follow "short".
        QCOMPARE(QCoro::waitFor(picker.saveFile("DovrinVPN.log", "short")), written);
        QVERIFY(written.written());
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("short"));
        // The name passed by the caller is a suggestion to the dialog. The file goes to the path
        // the dialog returned, whose name differs here.
        QCOMPARE(dialogs.suggested, QStringLiteral("DovrinVPN.log"));
        QCOMPARE(dialogs.startDirs.first(), dir.path());
    }

    void cancelledSaveWritesNothing()
    {
        QTemporaryDir dir;
        FakeDialogs dialogs;
        Picker picker(&dialogs, [&] { return dir.path(); });
        const SavedFile saved = QCoro::waitFor(picker.saveFile("invite_code_X.png", "png"));
        QVERIFY(saved.cancelled());
        QVERIFY(!saved.written());
        // A cancel carries no reason, so the caller has no error to show for it.
        QCOMPARE(saved.failure, QString());
        QVERIFY(QDir(dir.path()).isEmpty());
    }

    // A path that cannot be written is told apart from a cancel: the
    // chosen path and the system's reason. These fail for root as well.
    void unwritablePathSaysWhy_data()
    {
        QTest::addColumn<QString>("target"); // under the test's folder
        QTest::addColumn<QString>("reason");
        // "file" is a regular file, so making the folder "file/sub" fails. In the next row no new
        // folder is named and the same file stands where the parent should be.
        QTest::newRow("a file where the folder would be made") << "file/sub/a.log" << "Not a directory";
        QTest::newRow("a file as the folder") << "file/a.log" << "Not a directory";
        // The target is a folder that exists, so the parent is fine and the write itself has to be
        // refused.
        QTest::newRow("the path is a folder") << "folder" << "directory";
    }
    void unwritablePathSaysWhy()
    {
        QFETCH(QString, target);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        // An empty file made beforehand to stand in the way. Its size is checked at the end.
        QFile blocker(dir.filePath("file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY(QDir(dir.path()).mkdir("folder"));
        FakeDialogs dialogs;
        dialogs.answer = dir.filePath(target);
        Picker picker(&dialogs, [&] { return dir.path(); });
        const SavedFile saved = QCoro::waitFor(picker.saveFile("a.log", "content"));
        QCOMPARE(saved.path, dir.filePath(target));
        QVERIFY(!saved.cancelled());
        QVERIFY(!saved.written());
        // The reason is searched for inside the message without regard to case, because other
        // words may surround it. On a mismatch the real message is printed.
        QVERIFY2(saved.failure.contains(reason, Qt::CaseInsensitive), qPrintable(saved.failure));
        // Still 0 bytes, so the refused save did not put its content into the file that blocked
        // it.
        QCOMPARE(QFileInfo(dir.filePath("file")).size(), qint64(0));
    }
};

DOVRIN_TEST_CORE_MAIN(TestPicker)
#include "tst_picker.moc"
