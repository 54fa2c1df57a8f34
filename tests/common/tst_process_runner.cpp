// A tool run never waits without a limit: past it, or when its caller
// ends it, the child goes with everything it started, and the run counts as
// failed with a reason the user can read. The clock is a manual one, so the
// limit passes exactly when the test says.
#include <QTemporaryDir>

#include "common/process_runner.h"
#include "common/timer_source.h"
#include "l10n/app_localizations.h"
#include "support/test_support.h"
#include "support/tool_recorder.h"

class TestProcessRunner : public QObject {
    Q_OBJECT

    // Starts a background helper, names both pids in the file given, and
    // waits for the helper.
    static QStringList hangingWithHelper(const QString &pidFile)
    {
        return {"-c", "sleep 600 & echo $$ $! > \"$0.tmp\" && mv \"$0.tmp\" \"$0\"; wait", pidFile};
    }

private Q_SLOTS:
    void init() { AppLocalizations::load(l10n::Locale{QStringLiteral("en"), {}, std::nullopt}); }

    void endedWithWhatItStarted_data()
    {
        QTest::addColumn<QString>("end");  // "limit" or "stop"
        QTest::newRow("past its limit") << "limit";
        QTest::newRow("ended by its caller") << "stop";
    }
    void endedWithWhatItStarted()
    {
        QFETCH(QString, end);
        ManualTimeScope time;
        QTemporaryDir dir;
        const QString pidFile = dir.filePath("pids");
        auto stop = std::make_shared<ProcessStop>();
        std::optional<ProcessOutcome> outcome;
        QObject heard;  // a late answer after the test ended goes nowhere
        QCoro::connect(runProcess("sh", hangingWithHelper(pidFile), 1000, std::nullopt, stop), &heard,
                       [&](const ProcessOutcome &o) { outcome = o; });
        QTRY_VERIFY(QFile::exists(pidFile));
        QFile file(pidFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> pids = file.readAll().trimmed().split(' ');
        QCOMPARE(pids.size(), 2);
        time.source.advance(999);
        QCoreApplication::processEvents();
        QVERIFY(!outcome.has_value());
        if (end == "limit")
            time.source.advance(1);
        else
            stop->stop();
        QTRY_VERIFY(outcome.has_value());
        QVERIFY(outcome->started);
        QVERIFY(!outcome->succeeded());
        QCOMPARE(outcome->timedOut, end == "limit");
        QCOMPARE(outcome->stopped, end == "stop");
        QVERIFY(!outcome->errorText.isEmpty());
        QCOMPARE(processFailureText("sh", *outcome),
                 end == "limit" ? QStringLiteral("sh did not finish within 1 s") : QString());
        // The helper is the shell's child: its SIGKILL is sent before the
        // outcome, but it may take a moment to be gone.
        for (const QByteArray &pid : pids) QTRY_VERIFY2(testsupport::processGone(pid.toLongLong()), pid.constData());
    }

    // What a failed run is told as, the tool's own last words after ours.
    void failureTexts_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("text");
        QTest::newRow("status 0") << "sh" << QStringList{"-c", "echo fine >&2"} << "en" << QString();
        QTest::newRow("status 3, last words")
            << "sh" << QStringList{"-c", "echo first >&2; echo 'no such key' >&2; exit 3"} << "en"
            << "sh ended with status 3: no such key";
        QTest::newRow("status 3, silent, Russian")
            << "sh" << QStringList{"-c", "exit 3"} << "ru" << "Программа sh завершилась с кодом 3";
        QTest::newRow("killed by a signal") << "sh" << QStringList{"-c", "kill -9 $$"} << "en" << "sh ended abnormally";
        QTest::newRow("missing, Vietnamese")
            << "no-such-tool-here" << QStringList{} << "vi" << "Không thể khởi chạy no-such-tool-here";
    }
    void failureTexts()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(QString, language);
        QFETCH(QString, text);
        AppLocalizations::load(l10n::Locale{language, {}, std::nullopt});
        const ProcessOutcome outcome = QCoro::waitFor(runProcess(program, arguments, testsupport::kWaitLimitMs));
        QCOMPARE(outcome.succeeded(), text.isEmpty());
        QCOMPARE(processFailureText(program, outcome), text);
    }

    // Stopped before it began, nothing is started at all.
    void stoppedBeforeItBeganStartsNothing()
    {
        QTemporaryDir dir;
        const QString mark = dir.filePath("ran");
        auto stop = std::make_shared<ProcessStop>();
        stop->stop();
        const ProcessOutcome outcome =
            QCoro::waitFor(runProcess("sh", {"-c", "touch \"$0\"", mark}, testsupport::kWaitLimitMs, std::nullopt, stop));
        QVERIFY(outcome.stopped);
        QVERIFY(!outcome.started);
        QVERIFY(!QFile::exists(mark));
    }
};

DOVRIN_TEST_CORE_MAIN(TestProcessRunner)
#include "tst_process_runner.moc"
