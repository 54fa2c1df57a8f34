// The message data generator as the build runs it: a consistent set of data
// files gives tables and accessors; each kind of fault fails with one error
// naming the file and line, and nothing is written.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "support/test_support.h"

namespace {

QString fixture(const QString &relative)
{
    return testsupport::sourceDir() + QStringLiteral("/tests/l10n/fixtures/") + relative;
}

struct Run {
    // Stays -1 when the generator gives no exit code of its own, so such a run matches neither the
    // 0 nor the 1 the tests expect.
    int exitCode = -1;
    QString errors;
};

Run generate(const QString &outDir, const QStringList &dataFiles)
{
    QProcess process;
    process.setProgram(testsupport::toolsDir() + QStringLiteral("/l10n-gen"));
    // The arguments go to the program as a list without a shell, so a blank in a path needs no
    // quoting.
    process.setArguments(QStringList{QStringLiteral("--out"), outDir} + dataFiles);
    process.start();
    // A failed start or a run over 30 seconds makes the wait return false, while a crash does
    // finish and shows only in the exit status. Each of them gives the default Run, with -1 and no
    // error text.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit) return {};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardError())};
}

QString readFile(const QString &path)
{
    QFile f(path);
    // An unreadable file reads as empty text, so only a check that something is present can notice
    // it.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

// Qt Test calls rejects once for each row that rejects_data adds; the QFETCH names and types there
// must match the columns declared here.
class TestL10nGen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void acceptsConsistentData()
    {
        QTemporaryDir out;
        const Run run = generate(out.path(), {fixture("en.txt"), fixture("good/id.txt")});
        // Compared before the exit code so that a failure prints the generator's own message. A
        // run that never finished passes this line with its empty text and is caught by the -1 on
        // the next.
        QCOMPARE(run.errors, QString());
        QCOMPARE(run.exitCode, 0);

        // The quoted leading blank survives; the translation may word a
        // template differently as long as it keeps the slots.
        const QString table = readFile(out.path() + "/l10n/intl/messages_id.cpp");
        QVERIFY(table.contains(QStringLiteral("{\"ago\", \" yang lalu\"}")));
        QVERIFY(table.contains(QStringLiteral("\" dari \"")));
        const QString accessors = readFile(out.path() + "/l10n/app_localizations_accessors.inc");
        QVERIFY(accessors.contains(QStringLiteral("QString about() const;")));
        QVERIFY(accessors.contains(QStringLiteral("QString retryWithCount(qint64 attempt, qint64 maxAttempts) const;")));
        // The key "ago" is in the table but gets no accessor. The search is case-sensitive, so a
        // name such as "daysAgo(" would not match.
        QVERIFY(!accessors.contains(QStringLiteral("ago(")));
        QVERIFY(QFile::exists(out.path() + "/l10n/intl/message_tables.cpp"));
    }

    void rejects_data()
    {
        QTest::addColumn<QStringList>("files");      // under fixtures/; "-" is the written file
        QTest::addColumn<QByteArray>("written");     // id.txt written by the test
        QTest::addColumn<QString>("faultyFile");     // "-" for the written file
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("message");

        QTest::newRow("missing key")
            << QStringList{"en.txt", "missing_key/id.txt"} << QByteArray() << "missing_key/id.txt" << 3
            << "missing key \"daysAgo\"";
        QTest::newRow("extra key")
            << QStringList{"en.txt", "extra_key/id.txt"} << QByteArray() << "extra_key/id.txt" << 4
            << "extra key \"hoursAgo\"";
        QTest::newRow("wrong order")
            << QStringList{"en.txt", "wrong_order/id.txt"} << QByteArray() << "wrong_order/id.txt" << 2
            << "wrong order: \"daysAgo\" stands where en.txt has \"ago\"";
        // The English file runs alone here, since its order is checked within itself; the line
        // expected is that of the later key.
        QTest::newRow("English keys not ascending")
            << QStringList{"en_wrong_order/en.txt"} << QByteArray() << "en_wrong_order/en.txt" << 2
            << "wrong order: \"about\" sorts before \"ago\"";
        QTest::newRow("template with a slot too few")
            << QStringList{"en.txt", "wrong_arity/id.txt"} << QByteArray() << "wrong_arity/id.txt" << 4
            << "wrong number of template arguments for \"retryWithCount\"";
        QTest::newRow("fixed text with a slot")
            << QStringList{"en.txt", "-"} << QByteArray("about\tTentang {0}\nago\t\" yang lalu\"\n"
                                                         "daysAgo\t{0} hari\nretryWithCount\t{0}/{1}\n")
            << "-" << 1 << "wrong number of template arguments for \"about\"";
        QTest::newRow("accessor parameters unlike the slots")
            << QStringList{"en_wrong_arity/en.txt"} << QByteArray() << "en_wrong_arity/en.txt" << 4
            << "wrong number of template arguments: the accessor \"retryWithCount\" takes 1";
        QTest::newRow("empty text")
            << QStringList{"en.txt", "empty_text/id.txt"} << QByteArray() << "empty_text/id.txt" << 1
            << "empty text for \"about\"";
        QTest::newRow("text broken over two lines")
            << QStringList{"en.txt", "line_break/id.txt"} << QByteArray() << "line_break/id.txt" << 4
            << "line break in a text";
        QTest::newRow("carriage return")
            << QStringList{"en.txt", "-"} << QByteArray("about\tTentang\nago\t\" yang\rlalu\"\n"
                                                         "daysAgo\t{0} hari\nretryWithCount\t{0}/{1}\n")
            << "-" << 2 << "line break inside the line";
        QTest::newRow("blank at the edge not quoted")
            << QStringList{"en.txt", "edge_blank/id.txt"} << QByteArray() << "edge_blank/id.txt" << 2
            << "blank at the start or end of the text of \"ago\"";
    }
    void rejects()
    {
        QFETCH(QStringList, files);
        QFETCH(QByteArray, written);
        QFETCH(QString, faultyFile);
        QFETCH(int, line);
        QFETCH(QString, message);

        QTemporaryDir work;
        const QString writtenPath = work.path() + "/id.txt";
        if (!written.isEmpty()) {
            // The file closes at the end of this block, which flushes the bytes to disk before the
            // generator starts.
            QFile f(writtenPath);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(written);
        }
        QStringList paths;
        // Keeps the order of the row: {"en.txt", "-"} becomes the English fixture followed by the
        // id.txt in the temporary directory.
        for (const QString &f : files) paths << (f == "-" ? writtenPath : fixture(f));
        const QString outDir = work.path() + "/out";

        const Run run = generate(outDir, paths);
        QCOMPARE(run.exitCode, 1);
        // For the carriage return row this gives the path of the written id.txt followed by ":2",
        // and the next check adds ": error: " and the message.
        const QString where = (faultyFile == "-" ? writtenPath : fixture(faultyFile)) + ':' + QString::number(line);
        QVERIFY2(run.errors.contains(where + ": error: " + message), qPrintable(run.errors));
        // One fault must not set off further errors, for example a missing key that makes the
        // later rows look misplaced.
        QCOMPARE(run.errors.count(QStringLiteral(": error: ")), 1);
        // The test never creates this directory, so its presence would mean that the generator had
        // begun its output before it found the fault.
        QVERIFY(!QDir(outDir).exists());
    }
};

DOVRIN_TEST_CORE_MAIN(TestL10nGen)
#include "tst_l10n_gen.moc"
