/*
 * Tests how System checks and grants root rights for the core file, and how it hides, minimises or
 * closes the window. Each System gets its surroundings as a list of callbacks, in this order: core
 * path, password question, hide, close, tray host check, minimise. A ToolRecorder takes the place
 * of sudo and notes arguments, input and environment, so a test can compare what would have been
 * run. Granting follows a fixed path that the tests stop at different points: check the file, ask
 * for the password, chown, then chmod. Log lines are collected for every test, to show that the
 * password is not among them.
 */
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include "common/common_print.h"
#include "common/system.h"
#include "common/timer_source.h"
#include "l10n/app_localizations.h"
#include "support/tool_recorder.h"
#include "support/test_support.h"

using namespace platform;

namespace {

// An unusual text, so that a search for it in arguments, environment or log cannot match by
// chance.
const QString kPassword = QStringLiteral("s3cret-Pa55");

// Answers the password question with a fixed value and counts how often it was asked. An empty
// value means that the user dismissed the question. The counter is held by pointer and must
// outlive the task.
QCoro::Task<std::optional<QString>> answer(std::optional<QString> value, int *asked)
{
    ++*asked;
    co_return value;
}

} // namespace

class TestSystemFacade : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // Loaded anew before each test and each row, because sudoThatNeverAnswersIsTold switches
        // to Indonesian.
        AppLocalizations::load(l10n::Locale{QStringLiteral("en"), {}, std::nullopt});
        m_dir.reset(new QTemporaryDir);
        m_sudo.reset(new testsupport::ToolRecorder({"sudo"}));
        QVERIFY(m_sudo->isValid());
        m_sudo->readsInput("sudo");
        m_log.clear();
        // The printer is shared by the whole process and holds a pointer to this object, so
        // cleanup must take it out again.
        commonPrint().setPrinter([this](const QString &line) { m_log << line; });
    }
    void cleanup()
    {
        m_sudo.reset();
        commonPrint().setPrinter({});
    }

    // The modes are octal: 04000 is set-uid, 02000 set-gid. Both conditions must hold, root as
    // owner and set-uid; a set-uid file of another owner would run with that owner's rights.
    void checkIsAdmin_data()
    {
        QTest::addColumn<int>("owner");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("expected");
        QTest::newRow("root, set-uid") << 0 << 04755 << true;
        QTest::newRow("root, set-gid only") << 0 << 02755 << false;
        QTest::newRow("root, no special bit") << 0 << 0755 << false;
        QTest::newRow("other owner, set-uid") << 65534 << 04755 << false;
    }
    void checkIsAdmin()
    {
        QFETCH(int, owner);
        QFETCH(int, mode);
        QFETCH(bool, expected);
        if (::geteuid() != 0) QSKIP("changing the owner needs root");
        const QString core = m_dir->filePath("Dovrin Core");
        QFile file(core);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const QByteArray native = QFile::encodeName(core);
        // The owner is set before the mode because chown can clear the set-uid and set-gid bits.
        QCOMPARE(::chown(native.constData(), owner, owner), 0);
        QCOMPARE(::chmod(native.constData(), mode), 0);
        System system({[core] { return core; }, {}, {}, {}});
        QCOMPARE(QCoro::waitFor(system.checkIsAdmin()), expected);
    }

    // A core file that does not exist is a plain "no", not a failure of the check.
    void missingCoreIsNotAdmin()
    {
        System system({[this] { return m_dir->filePath("absent"); }, {}, {}, {}});
        QVERIFY(!QCoro::waitFor(system.checkIsAdmin()));
    }

    void alreadyAuthorisedAsksNothing()
    {
        if (::geteuid() != 0) QSKIP("changing the owner needs root");
        // Run as root, makeCore leaves a file that root owns, so only the set-uid bit is missing.
        const QString core = makeCore();
        QVERIFY(::chmod(QFile::encodeName(core).constData(), 04755) == 0);
        int asked = 0;
        // A usable password is on offer, so a needless question would show in the counter and a
        // needless sudo in the runs.
        System system({[core] { return core; }, [&] { return answer(kPassword, &asked); }, {}, {}});
        QCOMPARE(QCoro::waitFor(system.authorizeCore()), AuthorizeCode::none);
        QCOMPARE(asked, 0);
        QVERIFY(m_sudo->runs().isEmpty());
    }

    void authorisesWithPasswordOnStandardInputOnly()
    {
        const QString core = makeCore();  // a path with a blank
        int asked = 0;
        System system({[core] { return core; }, [&] { return answer(kPassword, &asked); }, {}, {}});
        QCOMPARE(QCoro::waitFor(system.authorizeCore()), AuthorizeCode::success);
        QCOMPARE(asked, 1);
        // The path must arrive as one argument in spite of its blank. chown comes first, since a
        // later change of owner could clear the bits that chmod sets.
        QCOMPARE(m_sudo->runs(), (QList<QStringList>{{"sudo", "-S", "chown", "root:root", core},
                                                    {"sudo", "-S", "chmod", "+sx", core}}));
        // The recorder numbers runs from 1 for input and environment, while the list of runs
        // starts at 0, hence run - 1 below.
        for (int run = 1; run <= 2; ++run) {
            // sudo -S reads the password from standard input up to the newline. Each of the two
            // runs gets it anew, though the user was asked once.
            QCOMPARE(m_sudo->standardInput(run), QString(kPassword + '\n'));
            // Arguments can be read by others in the process list, so the password must not be
            // among them.
            QVERIFY(!m_sudo->runs().at(run - 1).join(' ').contains(kPassword));
            QVERIFY(!m_sudo->environment(run).contains(kPassword));
        }
        QVERIFY(!m_log.join('\n').contains(kPassword));
    }

    void failedChownSkipsChmod()
    {
        const QString core = makeCore();
        m_sudo->failOn("sudo", "chown", testsupport::kSudoRefusal);
        int asked = 0;
        System system({[core] { return core; }, [&] { return answer(kPassword, &asked); }, {}, {}});
        const AuthorizeOutcome outcome = QCoro::waitFor(system.authorizeCoreWithReason());
        QCOMPARE(outcome.code, AuthorizeCode::error);
        // sudo's own words, without its password prompt.
        QCOMPARE(outcome.reason, QStringLiteral("sudo: 1 incorrect password attempt"));
        QVERIFY(!outcome.dismissed);
        // After a failed chown, chmod would put the set-uid bit on a file that root may not own.
        QCOMPARE(m_sudo->runs().size(), 1);
        QCOMPARE(m_sudo->runs().first().at(2), QStringLiteral("chown"));
        QVERIFY(!m_log.join('\n').contains(kPassword));
    }

    void failedChmodIsAnError()
    {
        const QString core = makeCore();
        // chown passes and only the second step fails; half the work done must still be reported
        // as an error.
        m_sudo->failOn("sudo", "chmod");
        int asked = 0;
        System system({[core] { return core; }, [&] { return answer(kPassword, &asked); }, {}, {}});
        QCOMPARE(QCoro::waitFor(system.authorizeCore()), AuthorizeCode::error);
        QCOMPARE(m_sudo->runs().size(), 2);
    }

    // Dismissed: no sudo runs at all, not even one that would ask no
    // password and grant root to a user who said no.
    void dismissedQuestionRunsNothing_data()
    {
        QTest::addColumn<bool>("sudoAsks");
        QTest::newRow("sudo asks a password") << true;
        QTest::newRow("sudo asks nothing") << false;
    }
    void dismissedQuestionRunsNothing()
    {
        QFETCH(bool, sudoAsks);
        const QString core = makeCore();
        // A refused chown is how a sudo that wants a password looks; without it, sudo would
        // succeed at once. The result must be the same in both rows.
        if (sudoAsks) m_sudo->failOn("sudo", "chown");
        int asked = 0;
        System system({[core] { return core; }, [&] { return answer(std::nullopt, &asked); }, {}, {}});
        const AuthorizeOutcome outcome = QCoro::waitFor(system.authorizeCoreWithReason());
        QCOMPARE(outcome.code, AuthorizeCode::error);
        QVERIFY(outcome.dismissed);
        QCOMPARE(asked, 1);
        QVERIFY(m_sudo->runs().isEmpty());
    }

    void missingSudoIsAnError()
    {
        m_sudo->remove("sudo");
        const QString core = makeCore();
        int asked = 0;
        System system({[core] { return core; }, [&] { return answer(kPassword, &asked); }, {}, {}});
        QCOMPARE(QCoro::waitFor(system.authorizeCore()), AuthorizeCode::error);
        QVERIFY(!m_log.join('\n').contains(kPassword));
    }

    // sudo missing, or waiting on something that never comes (a PAM module,
    // a network directory): the authorisation fails with a reason in the
    // user's language, the second step never runs, and a hung sudo is ended
    // at its limit rather than left behind.
    void sudoThatNeverAnswersIsTold_data()
    {
        QTest::addColumn<QString>("how");  // "hang" or "remove"
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("reason");
        QTest::newRow("hangs, English") << "hang" << "en" << "sudo did not finish within 30 s";
        QTest::newRow("hangs, Indonesian") << "hang" << "id" << "sudo tidak selesai dalam 30 detik";
        QTest::newRow("missing, Indonesian") << "remove" << "id" << "sudo tidak dapat dijalankan";
    }
    void sudoThatNeverAnswersIsTold()
    {
        QFETCH(QString, how);
        QFETCH(QString, language);
        QFETCH(QString, reason);
        AppLocalizations::load(l10n::Locale{language, {}, std::nullopt});
        // Puts the limit of 30 s under the test's control, so no row waits that long.
        ManualTimeScope time;
        if (how == "hang")
            m_sudo->hangOn("sudo", "chown");
        else
            m_sudo->remove("sudo");
        const QString core = makeCore();
        int asked = 0;
        System system({[core] { return core; }, [&] { return answer(kPassword, &asked); }, {}, {}});
        std::optional<AuthorizeOutcome> outcome;
        QObject heard;  // a late answer after the test ended goes nowhere
        // Connected, not waited for: waitFor would block here, and the test could not move the
        // time forward while sudo hangs.
        QCoro::connect(system.authorizeCoreWithReason(), &heard, [&](const AuthorizeOutcome &o) { outcome = o; });
        qint64 hung = 0;
        if (how == "hang") {
            // Waits in real time until the process has started and hangs; its process id is needed
            // for the last check.
            QTRY_COMPARE(m_sudo->hung().size(), 1);
            hung = m_sudo->hung().first();
            // One millisecond short of the limit nothing may be reported yet. Events are processed
            // so that a timer firing too early would show, and the last millisecond then ends the
            // wait.
            time.source.advance(System::kSudoLimitMs - 1);
            QCoreApplication::processEvents();
            QVERIFY(!outcome.has_value());
            time.source.advance(1);
        }
        QTRY_VERIFY(outcome.has_value());
        QCOMPARE(outcome->code, AuthorizeCode::error);
        QCOMPARE(outcome->reason, reason);
        QVERIFY(!outcome->dismissed);
        // The hung chown counts as one run, and a second would mean that chmod was tried. With
        // sudo removed there is nothing to record.
        QCOMPARE(m_sudo->runs().size(), how == "hang" ? 1 : 0);
        // Still 0 in the row without sudo, where no process was started.
        if (hung) QVERIFY(testsupport::processGone(hung));
        QVERIFY(!m_log.join('\n').contains(kPassword));
    }

    void backHidesAndExitCloses()
    {
        int hidden = 0, closed = 0;
        // The last two callbacks are left out. Without a tray host check, back still hides the
        // window.
        System system({{}, {}, [&]() -> QCoro::Task<> { ++hidden; co_return; }, [&] { ++closed; }});
        QCoro::waitFor(system.back());
        QCOMPARE(hidden, 1);
        QCOMPARE(closed, 0);
        QCoro::waitFor(system.exit());
        QCOMPARE(closed, 1);
        QCOMPARE(QCoro::waitFor(system.version()), 0);
    }

    // Hidden with nothing to bring it back from, the window would be lost.
    void backMinimisesWithoutATrayHost_data()
    {
        QTest::addColumn<bool>("trayHost");
        QTest::newRow("tray host: hidden") << true;
        QTest::newRow("no tray host: minimised") << false;
    }
    void backMinimisesWithoutATrayHost()
    {
        QFETCH(bool, trayHost);
        int hidden = 0, minimised = 0;
        // Exactly one of the two counters may rise, so the test also catches a window that is both
        // hidden and minimised.
        System system({{}, {}, [&]() -> QCoro::Task<> { ++hidden; co_return; }, {}, [trayHost] { return trayHost; },
                       [&]() -> QCoro::Task<> { ++minimised; co_return; }});
        QCoro::waitFor(system.back());
        QCOMPARE(hidden, trayHost ? 1 : 0);
        QCOMPARE(minimised, trayHost ? 0 : 1);
    }

private:
    // Makes an empty core file in the test's folder and returns its path, which has a blank on
    // purpose.
    QString makeCore()
    {
        const QString core = m_dir->filePath("Dovrin Core");
        QFile file(core);
        file.open(QIODevice::WriteOnly);
        file.close();
        // Leaves the set-uid bit out, so the file counts as not authorised even when the tests run
        // as root.
        QFile::setPermissions(core, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return core;
    }
    // Replaced in init, which deletes the previous folder with its files; each test and row starts
    // with an empty one.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<testsupport::ToolRecorder> m_sudo;
    QStringList m_log;
};

DOVRIN_TEST_CORE_MAIN(TestSystemFacade)
#include "tst_system_facade.moc"
