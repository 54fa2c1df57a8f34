#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include "common/common_print.h"
#include "common/system.h"
#include "support/test_support.h"

using namespace platform;

namespace {

// A stand-in for sudo, first on PATH: each run leaves its arguments (one per
// line), its standard input and its environment in the log folder. It fails
// when a file "fail-<command>" exists there.
const char kFakeSudo[] = R"SH(#!/bin/sh
log="$FAKE_SUDO_LOG"
n=$(ls "$log" | grep -c '^argv\.')
n=$((n + 1))
for a in "$@"; do printf '%s\n' "$a"; done > "$log/argv.$n"
cat > "$log/stdin.$n"
env > "$log/env.$n"
if [ -e "$log/fail-$2" ]; then
    printf '[sudo] password for tester: ' >&2
    echo 'sudo: 1 incorrect password attempt' >&2
    exit 1
fi
exit 0
)SH";

const QString kPassword = QStringLiteral("s3cret-Pa55");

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
        m_dir.reset(new QTemporaryDir);
        QDir(m_dir->path()).mkpath("bin");
        QDir(m_dir->path()).mkpath("log");
        QFile sudo(m_dir->filePath("bin/sudo"));
        QVERIFY(sudo.open(QIODevice::WriteOnly));
        sudo.write(kFakeSudo);
        sudo.close();
        sudo.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_savedPath = qgetenv("PATH");
        qputenv("PATH", m_dir->filePath("bin").toLocal8Bit() + ':' + m_savedPath);
        qputenv("FAKE_SUDO_LOG", m_dir->filePath("log").toLocal8Bit());
        m_log.clear();
        commonPrint().setPrinter([this](const QString &line) { m_log << line; });
    }
    void cleanup()
    {
        qputenv("PATH", m_savedPath);
        commonPrint().setPrinter({});
    }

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
        QCOMPARE(::chown(native.constData(), owner, owner), 0);
        QCOMPARE(::chmod(native.constData(), mode), 0);
        System system({[core] { return core; }, {}, {}, {}});
        QCOMPARE(QCoro::waitFor(system.checkIsAdmin()), expected);
    }

    void missingCoreIsNotAdmin()
    {
        System system({[this] { return m_dir->filePath("absent"); }, {}, {}, {}});
        QVERIFY(!QCoro::waitFor(system.checkIsAdmin()));
    }

    void alreadyAuthorisedAsksNothing()
    {
        if (::geteuid() != 0) QSKIP("changing the owner needs root");
        const QString core = makeCore();
        QVERIFY(::chmod(QFile::encodeName(core).constData(), 04755) == 0);
        int asked = 0;
        System system({[core] { return core; }, [&] { return answer(kPassword, &asked); }, {}, {}});
        QCOMPARE(QCoro::waitFor(system.authorizeCore()), AuthorizeCode::none);
        QCOMPARE(asked, 0);
        QCOMPARE(runs(), 0);
    }

    void authorisesWithPasswordOnStandardInputOnly()
    {
        const QString core = makeCore();  // a path with a blank
        int asked = 0;
        System system({[core] { return core; }, [&] { return answer(kPassword, &asked); }, {}, {}});
        QCOMPARE(QCoro::waitFor(system.authorizeCore()), AuthorizeCode::success);
        QCOMPARE(asked, 1);
        QCOMPARE(runs(), 2);
        QCOMPARE(argv(1), (QStringList{"-S", "chown", "root:root", core}));
        QCOMPARE(argv(2), (QStringList{"-S", "chmod", "+sx", core}));
        for (int run = 1; run <= 2; ++run) {
            QCOMPARE(read(QStringLiteral("stdin.%1").arg(run)), QString(kPassword + '\n'));
            QVERIFY(!argv(run).join(' ').contains(kPassword));
            QVERIFY(!read(QStringLiteral("env.%1").arg(run)).contains(kPassword));
        }
        QVERIFY(!m_log.join('\n').contains(kPassword));
    }

    void failedChownSkipsChmod()
    {
        const QString core = makeCore();
        touch("log/fail-chown");
        int asked = 0;
        System system({[core] { return core; }, [&] { return answer(kPassword, &asked); }, {}, {}});
        const AuthorizeOutcome outcome = QCoro::waitFor(system.authorizeCoreWithReason());
        QCOMPARE(outcome.code, AuthorizeCode::error);
        // sudo's own words, without its password prompt.
        QCOMPARE(outcome.reason, QStringLiteral("sudo: 1 incorrect password attempt"));
        QVERIFY(!outcome.dismissed);
        QCOMPARE(runs(), 1);
        QCOMPARE(argv(1).at(1), QStringLiteral("chown"));
        QVERIFY(!m_log.join('\n').contains(kPassword));
    }

    void failedChmodIsAnError()
    {
        const QString core = makeCore();
        touch("log/fail-chmod");
        int asked = 0;
        System system({[core] { return core; }, [&] { return answer(kPassword, &asked); }, {}, {}});
        QCOMPARE(QCoro::waitFor(system.authorizeCore()), AuthorizeCode::error);
        QCOMPARE(runs(), 2);
    }

    // Dismissed: the commands run with nothing written to them, so only a
    // sudo that asks no password can grant the rights.
    void dismissedQuestionWritesNothing_data()
    {
        QTest::addColumn<bool>("sudoAsks");
        QTest::addColumn<AuthorizeCode>("code");
        QTest::addColumn<int>("runs");
        QTest::newRow("sudo asks a password: refused") << true << AuthorizeCode::error << 1;
        QTest::newRow("sudo asks nothing: granted") << false << AuthorizeCode::success << 2;
    }
    void dismissedQuestionWritesNothing()
    {
        QFETCH(bool, sudoAsks);
        QFETCH(AuthorizeCode, code);
        QFETCH(int, runs);
        const QString core = makeCore();
        if (sudoAsks) touch("log/fail-chown");
        int asked = 0;
        System system({[core] { return core; }, [&] { return answer(std::nullopt, &asked); }, {}, {}});
        const AuthorizeOutcome outcome = QCoro::waitFor(system.authorizeCoreWithReason());
        QCOMPARE(outcome.code, code);
        QVERIFY(outcome.dismissed);
        QCOMPARE(asked, 1);
        QCOMPARE(this->runs(), runs);
        for (int run = 1; run <= runs; ++run) QCOMPARE(read(QStringLiteral("stdin.%1").arg(run)), QString());
    }

    void missingSudoIsAnError()
    {
        QFile::remove(m_dir->filePath("bin/sudo"));
        qputenv("PATH", m_dir->filePath("bin").toLocal8Bit());
        const QString core = makeCore();
        int asked = 0;
        System system({[core] { return core; }, [&] { return answer(kPassword, &asked); }, {}, {}});
        QCOMPARE(QCoro::waitFor(system.authorizeCore()), AuthorizeCode::error);
        QVERIFY(!m_log.join('\n').contains(kPassword));
    }

    void backHidesAndExitCloses()
    {
        int hidden = 0, closed = 0;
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
        System system({{}, {}, [&]() -> QCoro::Task<> { ++hidden; co_return; }, {}, [trayHost] { return trayHost; },
                       [&]() -> QCoro::Task<> { ++minimised; co_return; }});
        QCoro::waitFor(system.back());
        QCOMPARE(hidden, trayHost ? 1 : 0);
        QCOMPARE(minimised, trayHost ? 0 : 1);
    }

private:
    QString makeCore()
    {
        const QString core = m_dir->filePath("Dovrin Core");
        QFile file(core);
        file.open(QIODevice::WriteOnly);
        file.close();
        QFile::setPermissions(core, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return core;
    }
    void touch(const QString &name)
    {
        QFile file(m_dir->filePath(name));
        file.open(QIODevice::WriteOnly);
    }
    QString read(const QString &name) const
    {
        QFile file(m_dir->filePath("log/" + name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    QStringList argv(int run) const
    {
        QString text = read(QStringLiteral("argv.%1").arg(run));
        text.chop(1);
        return text.split('\n');
    }
    int runs() const { return QDir(m_dir->filePath("log")).entryList({"argv.*"}, QDir::Files).size(); }

    std::unique_ptr<QTemporaryDir> m_dir;
    QByteArray m_savedPath;
    QStringList m_log;
};

DOVRIN_TEST_CORE_MAIN(TestSystemFacade)
#include "tst_system_facade.moc"
