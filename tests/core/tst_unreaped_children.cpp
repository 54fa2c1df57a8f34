// The clean-up of the tests that stop or harden a core: only a child not
// reaped yet is killed by its recorded number; a number that has been
// reaped may belong to another program of the same user by now.
#include <QProcess>

#include <csignal>
#include <sys/wait.h>

#include "support/child_processes.h"
#include "support/test_support.h"

class TestUnreapedChildren : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void onlyUnreapedChildrenAreKilled_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("killed");
        QTest::newRow("running child") << "running" << true;
        QTest::newRow("stopped child") << "stopped" << true;
        QTest::newRow("child already reaped") << "reaped" << false;
        // Stands for a reaped child's number given to another program.
        QTest::newRow("another program's process") << "other" << false;
    }
    void onlyUnreapedChildrenAreKilled()
    {
        QFETCH(QString, state);
        QFETCH(bool, killed);
        QProcess child;
        qint64 pid = 0;
        if (state == "other") {
            // The shell's own child outlives it and is nobody's child here.
            child.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("sleep 600 >/dev/null & echo $!")});
            QVERIFY(child.waitForFinished(testsupport::kWaitLimitMs));
            pid = child.readAllStandardOutput().trimmed().toLongLong();
            QVERIFY(pid > 0 && ::kill(pid_t(pid), 0) == 0);
        } else {
            child.start(QStringLiteral("sleep"), {QStringLiteral("600")});
            QVERIFY(child.waitForStarted(testsupport::kWaitLimitMs));
            pid = child.processId();
            if (state == "stopped") {
                QCOMPARE(::kill(pid_t(pid), SIGSTOP), 0);
                siginfo_t info{};
                QCOMPARE(::waitid(P_PID, id_t(pid), &info, WSTOPPED | WNOWAIT), 0);
            } else if (state == "reaped") {
                child.kill();
                QVERIFY(child.waitForFinished(testsupport::kWaitLimitMs));
            }
        }
        QCOMPARE(testsupport::killUnreapedChild(pid), killed);
        if (state == "other") {
            QCOMPARE(::kill(pid_t(pid), 0), 0);
            ::kill(pid_t(pid), SIGKILL);
        } else if (killed) {
            QVERIFY(child.waitForFinished(testsupport::kWaitLimitMs));
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        }
    }
};

DOVRIN_TEST_CORE_MAIN(TestUnreapedChildren)
#include "tst_unreaped_children.moc"
