/*
 * Feeds typed text and numbers to the settingrules functions and compares their answers. The
 * validators return an optional message: a value is the error to show and no value means the input
 * is accepted, which the tests turn into an empty string to compare it with the message column.
 * Those messages are localised, so initTestCase loads English before any row runs. A port is
 * judged together with the other ports, so portFields first builds the complete list.
 */
#include "support/test_support.h"

#include "common/setting_rules.h"
#include "l10n/app_localizations.h"

using settingrules::PortText;

namespace {

// Gives each text the label of its position, which is the name that appears in the error message.
// The order is fixed, and there must be no more than five texts, since the labels are indexed
// without a check.
QList<PortText> portFields(const QStringList &texts)
{
    const QStringList labels{QStringLiteral("Mixed Port"), QStringLiteral("Port"), QStringLiteral("Socks Port"),
                             QStringLiteral("Redir Port"), QStringLiteral("Tproxy Port")};
    QList<PortText> out;
    for (int i = 0; i < texts.size(); ++i) out.append({labels[i], texts[i]});
    return out;
}

} // namespace

// The checks behind the settings dialogs and the small computations of the
// tool pages.
class TestSettingRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { AppLocalizations::loadForSetting(QStringLiteral("en")); }

    void keepAliveInterval_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << "" << "Interval cannot be empty";
        QTest::newRow("letters") << "3a" << "Interval must be a number";
        QTest::newRow("fraction") << "1.5" << "Interval must be a number";
        // Only the form of a whole number is checked, not its range, so a sign is accepted.
        QTest::newRow("negative is stored") << "-5" << "";
        QTest::newRow("zero") << "0" << "";
        QTest::newRow("plain") << "45" << "";
    }
    void keepAliveInterval()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        QCOMPARE(settingrules::keepAliveInterval(text).value_or(QString()), message);
    }

    void testUrl_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << "" << "Test url cannot be empty";
        // The scheme is compared with case and from the very first character, so capitals and a
        // leading blank both fail.
        QTest::newRow("capital scheme") << "HTTPS://a.example" << "Test url must be a url";
        QTest::newRow("leading blank") << " https://a.example" << "Test url must be a url";
        QTest::newRow("no scheme") << "a.example/generate_204" << "Test url must be a url";
        // This check is wider than geoUrl below, which refuses ftp.
        QTest::newRow("ftp") << "ftp://a.example" << "";
        QTest::newRow("plain http") << "http://a.example" << "";
        QTest::newRow("https") << "https://a.example/generate_204" << "";
    }
    void testUrl()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        QCOMPARE(settingrules::testUrl(text).value_or(QString()), message);
    }

    // Mixed, port, socks, redir, tproxy; the message of the field at `index`.
    void port_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("message");
        // Only the first port is in use; the rows below mostly change one field of this list.
        const QStringList base{"7892", "0", "0", "0", "0"};
        QTest::newRow("defaults") << base << 0 << "";
        QTest::newRow("empty") << QStringList{"", "0", "0", "0", "0"} << 0 << "Mixed Port cannot be empty";
        QTest::newRow("not a number") << QStringList{"78x", "0", "0", "0", "0"} << 0 << "Mixed Port must be a number";
        // Zero switches the other four ports off, but the mixed port has no off state, so there it
        // is simply out of range.
        QTest::newRow("mixed 0") << QStringList{"0", "0", "0", "0", "0"} << 0
                                 << "Mixed Port must be between 1024 and 49151";
        QTest::newRow("other 0 is off") << base << 2 << "";
        QTest::newRow("below range") << QStringList{"7892", "0", "1023", "0", "0"} << 2
                                     << "Socks Port must be between 1024 and 49151";
        QTest::newRow("lowest") << QStringList{"1024", "0", "0", "0", "0"} << 0 << "";
        QTest::newRow("highest") << QStringList{"49151", "0", "0", "0", "0"} << 0 << "";
        QTest::newRow("above range") << QStringList{"49152", "0", "0", "0", "0"} << 0
                                     << "Mixed Port must be between 1024 and 49151";
        QTest::newRow("negative") << QStringList{"7892", "-1", "0", "0", "0"} << 1
                                  << "Port must be between 1024 and 49151";
        // The field asked about is the later of the two equal ones; the next row asks about the
        // earlier one, so a conflict is reported on either side.
        QTest::newRow("conflict") << QStringList{"7892", "0", "7892", "0", "0"} << 2
                                  << "Please enter a different port";
        // Ports are compared as numbers: 07892 and 7892 differ as text but are the same port.
        QTest::newRow("conflict by number") << QStringList{"07892", "0", "7892", "0", "0"} << 0
                                            << "Please enter a different port";
        // Blanks around a number neither make it invalid nor hide the conflict.
        QTest::newRow("conflict with blanks") << QStringList{" 7893", "0", "0", "7893 ", "0"} << 3
                                              << "Please enter a different port";
        // Four fields hold 0 here. Equal zeros are not a conflict, since a port that is off
        // listens nowhere.
        QTest::newRow("two listeners off") << QStringList{"7892", "0", "0", "0", "0"} << 4 << "";
    }
    void port()
    {
        QFETCH(QStringList, texts);
        QFETCH(int, index);
        QFETCH(QString, message);
        QCOMPARE(settingrules::port(portFields(texts), index).value_or(QString()), message);
    }

    // The whole form: a wrong field that the dialog keeps folded still fails it.
    void portsChecksEveryField()
    {
        // Only the last field is wrong, so a check that stopped after the first fields would
        // accept this form.
        QCOMPARE(settingrules::ports(portFields({"7892", "0", "0", "0", "80"})).value_or(QString()),
                 QStringLiteral("Tproxy Port must be between 1024 and 49151"));
        // No value means that the whole form is accepted: two different ports in range and three
        // that are off.
        QVERIFY(!settingrules::ports(portFields({"7892", "7890", "0", "0", "0"})));
    }

    void textScalePercent_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("percent");
        QTest::newRow("1.0") << 1.0 << 100;
        QTest::newRow("0.8") << 0.8 << 80;
        QTest::newRow("1.4") << 1.4 << 140;
        QTest::newRow("1.25") << 1.25 << 125;
        // 1.125 is exact in binary, so this is a true half: 112.5 goes up to 113, while 1.1249
        // gives 112.49 and goes down to 112.
        QTest::newRow("half up") << 1.125 << 113;
        QTest::newRow("just below half") << 1.1249 << 112;
    }
    void textScalePercent()
    {
        QFETCH(double, scale);
        QFETCH(int, percent);
        QCOMPARE(settingrules::textScalePercent(scale), percent);
    }

    void reorder_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QStringList>("order");
        // The target is a gap counted before the item is taken out. Moving item 0 to gap 3 removes
        // it first, which shifts the gap to 2, the end of the two remaining items.
        QTest::newRow("first to end") << 0 << 3 << QStringList{"2", "3", "1"};
        QTest::newRow("last to front") << 2 << 0 << QStringList{"3", "1", "2"};
        QTest::newRow("onto itself") << 1 << 1 << QStringList{"1", "2", "3"};
        // Gap 2 is the lower edge of item 1 itself, so the item goes back where it was.
        QTest::newRow("just below itself") << 1 << 2 << QStringList{"1", "2", "3"};
        // A source index past the end leaves the list unchanged.
        QTest::newRow("out of range") << 5 << 0 << QStringList{"1", "2", "3"};
    }
    void reorder()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QStringList, order);
        QCOMPARE(settingrules::reorder(QStringList{"1", "2", "3"}, from, to), order);
    }

    void decodeImport_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii") << QByteArray("a: 1\n") << QStringLiteral("a: 1\n");
        QTest::newRow("utf-8") << QByteArray("caf\xc3\xa9 \xe4\xb8\xad") << QString::fromUtf8("café 中");
        // A lone e9 byte is not valid UTF-8, so the bytes are read as Latin-1, where it is é.
        QTest::newRow("latin-1 byte") << QByteArray("caf\xe9") << QString::fromUtf8("café");
        // The last character lacks its third byte, so the text falls back to Latin-1 and each byte
        // becomes a character of its own, with no replacement character.
        QTest::newRow("cut utf-8") << QByteArray("\xe4\xb8") << QString::fromLatin1("\xe4\xb8");
        QTest::newRow("empty") << QByteArray() << QString();
    }
    void decodeImport()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(settingrules::decodeImport(bytes), text);
    }

    void ruleField_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("stored");
        QTest::newRow("plain") << "example.com" << "" << "example.com";
        QTest::newRow("blanks around") << "  example.com \t" << "" << "example.com";
        QTest::newRow("only blanks") << "   " << "Content cannot be empty" << "";
        // The inner break is refused but not repaired: cleaning trims only the ends, so the stored
        // text still has two lines.
        QTest::newRow("line break") << "a.com\nb.com" << "Content must be on one line" << "a.com\nb.com";
        // Trimming comes before the check for a single line, so a break at the end, as left by
        // pasting, does no harm.
        QTest::newRow("trailing break") << "a.com\n" << "" << "a.com";
    }
    void ruleField()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        QFETCH(QString, stored);
        // Both functions get the same raw text, which ties the message to what would be stored.
        QCOMPARE(settingrules::ruleField(text, QStringLiteral("Content")).value_or(QString()), message);
        QCOMPARE(settingrules::cleanRuleField(text), stored);
    }

    void gridLines_data()
    {
        QTest::addColumn<int>("extent");
        QTest::addColumn<QList<int>>("lines");
        QTest::newRow("45") << 45 << QList<int>{0, 20, 40};
        QTest::newRow("100") << 100 << QList<int>{0, 20, 40, 60, 80};
        // Lines are 20 apart from 0 and must lie below the extent, so 40 itself is left out.
        QTest::newRow("40: none on the edge") << 40 << QList<int>{0, 20};
        QTest::newRow("0") << 0 << QList<int>{};
        QTest::newRow("1") << 1 << QList<int>{0};
    }
    void gridLines()
    {
        QFETCH(int, extent);
        QFETCH(QList<int>, lines);
        QCOMPARE(settingrules::gridLines(extent), lines);
    }

    void swatchColumns_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("narrow: never fewer than 3") << 200.0 << 3;
        QTest::newRow("0") << 0.0 << 3;
        QTest::newRow("288") << 288.0 << 3;
        // The expected count is the width divided by 96, rounded up, and at least 3: 288 / 96 is
        // exactly 3, and one unit more needs a fourth column. In the same way 960 gives 10 and 961
        // gives 11.
        QTest::newRow("289") << 289.0 << 4;
        QTest::newRow("960") << 960.0 << 10;
        QTest::newRow("961") << 961.0 << 11;
    }
    void swatchColumns()
    {
        QFETCH(double, width);
        QFETCH(int, columns);
        QCOMPARE(settingrules::swatchColumns(width), columns);
    }

    void swatchSide()
    {
        // The space between the swatches comes off first: 320 - 48 leaves 272, or 68 for each of
        // the four columns.
        QCOMPARE(settingrules::swatchSide(320, 4), (320 - 48) / 4.0);
        // When the spacing takes more than the width, the side stops at 0 and does not turn
        // negative.
        QCOMPARE(settingrules::swatchSide(20, 3), 0.0);
    }

    void opaqueColor_data()
    {
        // Colours are held in 64 bits because a value such as 0xFF336699 does not fit a signed
        // 32-bit number.
        QTest::addColumn<qint64>("in");
        QTest::addColumn<qint64>("out");
        QTest::newRow("wheel colour without alpha") << qint64(0x00336699) << qint64(0xFF336699);
        QTest::newRow("transparent black") << qint64(0) << qint64(0xFF000000);
        // The alpha byte is replaced, not scaled: 80 becomes FF and the other three bytes stay.
        QTest::newRow("half alpha") << qint64(0x80123456) << qint64(0xFF123456);
        QTest::newRow("already opaque") << qint64(0xFF1976D2) << qint64(0xFF1976D2);
    }
    void opaqueColor()
    {
        QFETCH(qint64, in);
        QFETCH(qint64, out);
        QCOMPARE(settingrules::opaqueColor(in), out);
    }

    void primaryAfterDelete_data()
    {
        QTest::addColumn<QList<qint64>>("remaining");
        QTest::addColumn<std::optional<qint64>>("primary");
        QTest::addColumn<qint64>("removed");
        QTest::addColumn<std::optional<qint64>>("result");
        const qint64 blue = 0xFF1976D2, brown = 0xFF795548, yellow = 0xFFFFFF00;
        // Brown was the chosen colour and is gone, so the choice falls back to the default, blue,
        // because that is still in the list.
        QTest::newRow("chosen removed, default left") << QList<qint64>{blue, yellow} << std::optional<qint64>(brown) << brown
                                                      << std::optional<qint64>(blue);
        // With the default gone as well there is nothing to fall back to. The result is no colour,
        // and the remaining brown is not picked in its place.
        QTest::newRow("default itself removed") << QList<qint64>{brown} << std::optional<qint64>(blue) << blue
                                                << std::optional<qint64>();
        // Removing a colour that was not chosen keeps the choice, even though brown is not in the
        // remaining list of this row.
        QTest::newRow("another removed") << QList<qint64>{blue} << std::optional<qint64>(brown) << yellow
                                         << std::optional<qint64>(brown);
        // No primary colour is a choice of its own and must not turn into the default when some
        // colour is deleted.
        QTest::newRow("system colour stays") << QList<qint64>{blue} << std::optional<qint64>() << yellow
                                             << std::optional<qint64>();
    }
    void primaryAfterDelete()
    {
        QFETCH(QList<qint64>, remaining);
        QFETCH(std::optional<qint64>, primary);
        QFETCH(qint64, removed);
        QFETCH(std::optional<qint64>, result);
        // The last argument is the default colour, the same value as blue in the rows.
        QCOMPARE(settingrules::primaryAfterDelete(remaining, primary, removed, 0xFF1976D2), result);
    }

    void geoUrl_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("https") << "https://example.org/geoip.dat" << true;
        QTest::newRow("http") << "http://127.0.0.1:8080/geoip.dat" << true;
        QTest::newRow("ftp refused") << "ftp://example.org/geoip.dat" << false;
        QTest::newRow("file refused") << "file:///etc/passwd" << false;
        QTest::newRow("capital scheme") << "HTTPS://example.org/a" << false;
        QTest::newRow("leading blank") << " https://example.org/a" << false;
        QTest::newRow("no scheme") << "example.org/a" << false;
        QTest::newRow("empty") << "" << false;
    }
    void geoUrl()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        // A refused address gets one message whatever the reason, so the rows need only a yes or
        // no, and the text is compared just when there is one.
        const settingrules::Message m = settingrules::geoUrl(text);
        QCOMPARE(!m.has_value(), accepted);
        if (m) QCOMPARE(*m, QStringLiteral("Invalid url"));
    }
};

DOVRIN_TEST_CORE_MAIN(TestSettingRules)
#include "tst_setting_rules.moc"
