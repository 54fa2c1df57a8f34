#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "common/single_instance_lock.h"
#include "common/window.h"
#include "support/test_support.h"

using namespace platform;

// The same executable doubles as the second copy of the application:
//   --hold PATH     takes the lock, prints "held", waits for a line on stdin
//   --instance PATH starts up like the application: exits 0 when another
//                   copy holds the lock; prints "cannot start: <why>" and
//                   exits 5 when the lock file cannot be used; otherwise
//                   prints "running" and exits 7
static int runChild(const QString &mode, const QString &path)
{
    SingleInstanceLock lock;
    if (mode == QLatin1String("--hold")) {
        if (!lock.acquireAt(path)) return 3;
        std::puts("held");
        std::fflush(stdout);
        char line[8];
        (void)std::fgets(line, sizeof line, stdin);
        return 0;
    }
    Window window(nullptr, nullptr,
                  {[&]() -> QCoro::Task<bool> { co_return lock.acquireAt(path); },
                   [](int code) { std::exit(code); },
                   {},
                   {},
                   {},
                   [&] { return lock.error(); },
                   [](const QString &reason) {
                       std::printf("cannot start: %s\n", qPrintable(reason));
                       std::exit(5);
                   }});
    QCoro::waitFor(window.init({}));
    std::puts("running");
    return 7;
}

class TestSingleInstanceLock : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void secondProcessCannotTakeAHeldLock()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("Dovrin.lock");
        SingleInstanceLock first;
        QVERIFY(first.acquireAt(path));
        QCOMPARE(childExit("--instance", path), 0);
        QCOMPARE(m_childOutput, QByteArray());
    }

    void lockEndsWithItsProcess()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("Dovrin.lock");
        QProcess holder;
        holder.start(QCoreApplication::applicationFilePath(), {"--hold", path});
        QVERIFY(holder.waitForReadyRead(testsupport::kWaitLimitMs));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("held"));

        SingleInstanceLock second;
        QVERIFY(!second.acquireAt(path));
        // Held by another copy is no error: that copy shows its window.
        QCOMPARE(second.error(), QString());
        holder.write("\n");
        QVERIFY(holder.waitForFinished(testsupport::kWaitLimitMs));
        QCOMPARE(holder.exitCode(), 0);
        QVERIFY(second.acquireAt(path));
    }

    void freeLockLetsTheInstanceRun()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("Dovrin.lock");
        QCOMPARE(childExit("--instance", path), 7);
        QCOMPARE(m_childOutput.trimmed(), QByteArray("running"));
        QVERIFY(QFileInfo::exists(path));
    }

    void existingFileIsReusedAndUnusablePathFails()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("Dovrin.lock");
        QFile existing(path);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("x");
        existing.close();
        SingleInstanceLock lock;
        QVERIFY(lock.acquireAt(path));
        QVERIFY(lock.isHeld());

        // A plain file where the directory should be: an error, not another copy.
        SingleInstanceLock blocked;
        QVERIFY(!blocked.acquireAt(path + "/Dovrin.lock"));
        QVERIFY2(blocked.error().startsWith("Cannot create the folder " + path + ": "), qPrintable(blocked.error()));
        QVERIFY(!blocked.acquireAt(QString()));
        QVERIFY(!blocked.error().isEmpty());
        QVERIFY(!blocked.isHeld());
    }

    // A lock file that cannot be made is told and ends the start with a
    // non-zero status; only a lock another copy holds ends it quietly.
    void unusableLockFileIsToldNotTakenForAnotherCopy_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("reason");
        QTest::newRow("folder beneath a file") << "plain/DovrinVPN/Dovrin.lock" << "Cannot create the folder %1/plain/DovrinVPN: ";
        QTest::newRow("lock file is a folder") << "taken/Dovrin.lock" << "Cannot open the lock file %1/taken/Dovrin.lock: ";
    }
    void unusableLockFileIsToldNotTakenForAnotherCopy()
    {
        QFETCH(QString, place);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QFile plain(dir.filePath("plain"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        QVERIFY(QDir().mkpath(dir.filePath("taken/Dovrin.lock")));
        QCOMPARE(childExit("--instance", dir.filePath(place)), 5);
        QVERIFY2(m_childOutput.startsWith("cannot start: " + reason.arg(dir.path()).toLocal8Bit()), m_childOutput.constData());
    }

private:
    int childExit(const QString &mode, const QString &path)
    {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {mode, path});
        if (!child.waitForFinished(testsupport::kWaitLimitMs)) return -1;
        m_childOutput = child.readAllStandardOutput();
        return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    }

    QByteArray m_childOutput;
};

int main(int argc, char *argv[])
{
    if (argc == 3 && (qstrcmp(argv[1], "--hold") == 0 || qstrcmp(argv[1], "--instance") == 0)) {
        QCoreApplication app(argc, argv);
        return runChild(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
    }
    testsupport::prepareEnvironment();
    QCoreApplication app(argc, argv);
    TestSingleInstanceLock tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_single_instance_lock.moc"
