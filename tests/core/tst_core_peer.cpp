// Who the socket server takes for the core: the process it started, run as
// this user or as root (the core is set-uid root once authorised for TUN).
// The last case gives up root for good: it runs last, in its own process.
#include <QDirIterator>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QProcess>
#include <QTemporaryDir>

#include <grp.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "core/core_service.h"
#include "core/core_test_helpers.h"
#include "support/test_support.h"

namespace {

// The user a root test becomes to start a set-uid core as an ordinary user would.
constexpr uid_t kOrdinaryUid = 65534;
constexpr gid_t kOrdinaryGid = 65534;

// The effective user of a running process, -1 when it cannot be read.
qint64 effectiveUid(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (!line.startsWith("Uid:")) continue;
        const QList<QByteArray> ids = line.mid(4).simplified().split(' ');
        return ids.size() > 1 ? ids.at(1).toLongLong() : -1;
    }
    return -1;
}

// Gives a folder and everything in it to the ordinary user.
bool handOver(const QString &path)
{
    if (path.isEmpty()) return true;
    bool ok = ::lchown(QFile::encodeName(path).constData(), kOrdinaryUid, kOrdinaryGid) == 0;
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        ok = ::lchown(QFile::encodeName(it.next()).constData(), kOrdinaryUid, kOrdinaryGid) == 0 && ok;
    return ok;
}

} // namespace

class TestCorePeer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void peerRule_data()
    {
        QTest::addColumn<qint64>("started");
        QTest::addColumn<qint64>("peerPid");
        QTest::addColumn<quint32>("peerUid");
        QTest::addColumn<quint32>("ourUid");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("the started core as this user") << qint64(4100) << qint64(4100) << 1000u << 1000u << true;
        QTest::newRow("the started core, set-uid root") << qint64(4100) << qint64(4100) << 0u << 1000u << true;
        QTest::newRow("the started core under root") << qint64(4100) << qint64(4100) << 0u << 0u << true;
        QTest::newRow("the started core as another user") << qint64(4100) << qint64(4100) << 1001u << 1000u << false;
        QTest::newRow("run by root as another user") << qint64(4100) << qint64(4100) << 1000u << 0u << false;
        QTest::newRow("another process of this user") << qint64(4100) << qint64(4200) << 1000u << 1000u << false;
        QTest::newRow("another process of root") << qint64(4100) << qint64(4200) << 0u << 1000u << false;
        QTest::newRow("no core started") << qint64(0) << qint64(0) << 1000u << 1000u << false;
    }
    void peerRule()
    {
        QFETCH(qint64, started);
        QFETCH(qint64, peerPid);
        QFETCH(quint32, peerUid);
        QFETCH(quint32, ourUid);
        QFETCH(bool, accepted);
        QCOMPARE(isCorePeer(started, peerPid, peerUid, ourUid), accepted);
    }

    // An ordinary user's service starts a root-owned set-uid core (as the
    // TUN authorisation leaves it): the core connects and answers.
    void setUidRootCoreIsAccepted()
    {
        if (::geteuid() != 0) QSKIP("needs root to make a root-owned set-uid core");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        struct statvfs fs {};
        QCOMPARE(::statvfs(QFile::encodeName(dir.path()).constData(), &fs), 0);
        if (fs.f_flag & ST_NOSUID) QSKIP("the temporary folder is mounted nosuid: set-uid is not honoured there");

        const QString core = dir.filePath(QStringLiteral("DovrinCore"));
        QVERIFY(QFile::copy(testsupport::toolsDir() + QStringLiteral("/DovrinCore"), core));
        const QByteArray corePath = QFile::encodeName(core);
        QCOMPARE(::chown(corePath.constData(), 0, 0), 0);
        QCOMPARE(::chmod(corePath.constData(), 04755), 0);
        const QByteArray dirPath = QFile::encodeName(dir.path());
        QCOMPARE(::chown(dirPath.constData(), kOrdinaryUid, kOrdinaryGid), 0);
        QCOMPARE(::chmod(dirPath.constData(), 0755), 0);

        // The test's own home goes with the user, so it can still be removed at the end.
        QVERIFY(handOver(QFile::decodeName(qgetenv("HOME"))));

        // For good: root cannot be had back, which is why this case is last.
        QCOMPARE(::setgroups(0, nullptr), 0);
        QCOMPARE(::setresgid(kOrdinaryGid, kOrdinaryGid, kOrdinaryGid), 0);
        QCOMPARE(::setresuid(kOrdinaryUid, kOrdinaryUid, kOrdinaryUid), 0);
        // The sanitizers read this process's maps at its end.
        ::prctl(PR_SET_DUMPABLE, 1);

        // The copy runs, as root, for this user, or the machine does not
        // allow it: it connects to a server of the test's own, whose peer
        // credentials name its effective user.
        QLocalServer probeServer;
        QVERIFY(probeServer.listen(dir.filePath(QStringLiteral("probe.sock"))));
        QProcess probe;
        probe.setProcessChannelMode(QProcess::MergedChannels);
        probe.start(core, {probeServer.fullServerName()});
        if (!probe.waitForStarted(testsupport::kWaitLimitMs))
            QSKIP(qPrintable(QStringLiteral("the set-uid copy cannot be started here: ") + probe.errorString()));
        QTRY_VERIFY(probeServer.hasPendingConnections() || probe.state() == QProcess::NotRunning);
        if (!probeServer.hasPendingConnections())
            QSKIP(qPrintable(QStringLiteral("the set-uid copy does not run here: ")
                             + QString::fromLocal8Bit(probe.readAll()).trimmed()));
        QLocalSocket *probeSocket = probeServer.nextPendingConnection();
        struct ucred cred {};
        socklen_t len = sizeof(cred);
        QCOMPARE(::getsockopt(int(probeSocket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &len), 0);
        probe.kill();
        probe.waitForFinished(testsupport::kWaitLimitMs);
        if (cred.uid != 0)
            QSKIP(qPrintable(QStringLiteral("set-uid is not honoured here (the copy ran as %1)").arg(cred.uid)));

        ManualTimeScope time;
        BridgeSandbox box;
        coreEnvironment().corePath = [core] { return core; };
        CoreService service;
        QSignalSpy refused(&service, &CoreService::peerRefused);
        auto started = track(service.start());
        QTRY_VERIFY(started->has_value());
        QCOMPARE(**started, QString());
        QCOMPARE(effectiveUid(service.corePid()), qint64(0));
        QVERIFY(refused.isEmpty());
        auto listening = track(service.startListener());
        QTRY_VERIFY(listening->has_value());
        QCOMPARE(**listening, true);
        service.shutdown();
    }
};

DOVRIN_TEST_CORE_MAIN(TestCorePeer)
#include "tst_core_peer.moc"
