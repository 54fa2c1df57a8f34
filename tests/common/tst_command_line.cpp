/*
 * Runs parseCommandLine() over a table of argument lists and compares the returned error text,
 * config sources and help and version flags with the expected ones. Qt Test pairs the two slots by
 * the _data suffix: parses_data() fills the table first, then parses() runs once for each row.
 * Rows hold the arguments alone, with no program name in front.
 */
#include <QtTest>

#include "common/command_line.h"
#include "support/test_support.h"

class TestCommandLine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parses_data()
    {
        // QFETCH in parses() looks columns up by these names and types, while rows stream their
        // values by position, so a new column means changing both the fetches and every row.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("sources");
        QTest::addColumn<bool>("help");
        QTest::addColumn<bool>("version");
        QTest::addColumn<QString>("error");
        const QStringList none;
        QTest::newRow("nothing") << none << none << false << false << QString();
        QTest::newRow("loopback file")
            << QStringList{"--config-source", "http://127.0.0.1:8080/ConFigOss.json"}
            << QStringList{"http://127.0.0.1:8080/ConFigOss.json"} << false << false << QString();
        QTest::newRow("with equals sign")
            << QStringList{"--config-source=https://example.com/c.json"}
            << QStringList{"https://example.com/c.json"} << false << false << QString();
        // The list comparison is order-sensitive, so repeated options must come back in
        // command-line order.
        QTest::newRow("repeated, file and DNS name")
            << QStringList{"--config-source", "https://a.example.com/c.json", "--config-source", "config.example.com"}
            << QStringList{"https://a.example.com/c.json", "config.example.com"} << false << false << QString();
        // Qt's own options reach QApplication untouched.
        QTest::newRow("Qt options left alone")
            << QStringList{"-platform", "offscreen", "--config-source", "config.example.com", "-style", "fusion"}
            << QStringList{"config.example.com"} << false << false << QString();
        QTest::newRow("version") << QStringList{"--version"} << none << false << true << QString();
        QTest::newRow("help") << QStringList{"--help"} << none << true << false << QString();
        QTest::newRow("short help") << QStringList{"-h"} << none << true << false << QString();
        // Here no value follows the option at all. With "--config-source=" below, the value exists
        // but is empty, so it fails the address check instead and the message ends right after the
        // colon and space.
        QTest::newRow("missing value") << QStringList{"--config-source"} << none << false << false
                                       << QStringLiteral("--config-source needs an address");
        QTest::newRow("empty value") << QStringList{"--config-source="} << none << false << false
                                     << QStringLiteral("--config-source: not an http(s) address or a DNS name: ");
        // A file path, another scheme or a bare word would be read as a DNS
        // name and fail later without saying why.
        for (const char *bad : {"/tmp/config.json", "file:///tmp/config.json", "ftp://example.com/c.json",
                                "localhost", "http://", "-x.example.com", "a..example.com"}) {
            // The rejected text serves as row name, argument and message ending: "localhost"
            // expects "...or a DNS name: localhost". "-x.example.com" must be taken as the
            // option's value despite its dash, or the error would be the missing-value one.
            QTest::newRow(bad) << QStringList{"--config-source", bad} << none << false << false
                               << QStringLiteral("--config-source: not an http(s) address or a DNS name: ") + bad;
        }
    }
    void parses()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, sources);
        QFETCH(bool, help);
        QFETCH(bool, version);
        QFETCH(QString, error);
        const CommandLine line = parseCommandLine(arguments);
        QCOMPARE(line.error, error);
        // For failing input only the message is checked; the sources and flags in those rows are
        // placeholders that assert nothing.
        if (!error.isEmpty()) return;
        QCOMPARE(line.configSources, sources);
        QCOMPARE(line.help, help);
        QCOMPARE(line.version, version);
    }
};

DOVRIN_TEST_CORE_MAIN(TestCommandLine)
#include "tst_command_line.moc"
