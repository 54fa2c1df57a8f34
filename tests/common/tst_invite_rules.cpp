// The invite link of a code, the lenient statistics, the saved QR code's
// file name and the transfer amount, as tables.
#include "common/invite_rules.h"
#include "support/test_support.h"


// Qt Test calls each _data slot first and then runs the slot of the same base name once per row,
// so the column names and types here must match the QFETCH lines. All the links are built for the
// code AB12.
class TestInviteRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void inviteLink_data()
    {
        QTest::addColumn<QString>("configured");
        // An absent base, S(), and an empty one, S(""), are different inputs that must give the
        // same bare code.
        QTest::addColumn<std::optional<QString>>("base");
        QTest::addColumn<QString>("link");
        using S = std::optional<QString>;
        QTest::newRow("configured text, no separator") << "https://go.example.com/r/" << S("https://p.example.com/api/v1")
                                                       << "https://go.example.com/r/AB12";
        QTest::newRow("panel base, path dropped") << "" << S("https://p.example.com/api/v1")
                                                  << "https://p.example.com/#/register?code=AB12";
        QTest::newRow("explicit port kept") << "" << S("http://p.example.com:8080/api/v1")
                                            << "http://p.example.com:8080/#/register?code=AB12";
        // 443 is the default port of https, so it disappears from the link, while 8080 in the row
        // above has to stay for the link to reach the panel.
        QTest::newRow("default port left out") << "" << S("https://p.example.com:443/api/v1")
                                               << "https://p.example.com/#/register?code=AB12";
        QTest::newRow("no base") << "" << S() << "AB12";
        QTest::newRow("empty base") << "" << S("") << "AB12";
        QTest::newRow("no host") << "" << S("/api/v1") << "/api/v1/#/register?code=AB12";
        // Port 99999 is above 65535, so QUrl rejects the address. The text cut at its slashes
        // still gives "http:", an empty piece and "p.example.com:99999", and these make the link
        // without "/x".
        QTest::newRow("unparsable, three pieces") << "" << S("http://p.example.com:99999/x")
                                                  << "http://p.example.com:99999/#/register?code=AB12";
        // There is no slash to cut at, so nothing usable remains and the code stands alone.
        QTest::newRow("unparsable, too short") << "" << S("ht tp:x") << "AB12";
    }
    void inviteLink()
    {
        QFETCH(QString, configured);
        QFETCH(std::optional<QString>, base);
        QFETCH(QString, link);
        QCOMPARE(invite::inviteLink(configured, base, QStringLiteral("AB12")), link);
    }

    void copyText()
    {
        // With false there is nothing to copy even though a code is given. With true and no
        // configured text the bare code is copied.
        QCOMPARE(invite::copyText(false, QString(), "AB12"), std::optional<QString>());
        QCOMPARE(invite::copyText(true, QString(), "AB12"), std::optional<QString>("AB12"));
        QCOMPARE(invite::copyText(true, "https://go.example.com/r/", "AB12"),
                 std::optional<QString>("https://go.example.com/r/AB12"));
    }

    void shortStatistics()
    {
        const QList<qint64> two{5, 3000};
        QCOMPARE(invite::statAt(two, 0), qint64(5));
        QCOMPARE(invite::statAt(two, 1), qint64(3000));
        // Indexes 2 and 3 lie past the end of a two-entry list and read as 0, so a short answer
        // from the panel needs no length check by the caller.
        QCOMPARE(invite::statAt(two, 2), qint64(0));
        QCOMPARE(invite::statAt(two, 3), qint64(0));
        QCOMPARE(invite::statAt({}, 0), qint64(0));
    }

    void qrFileName_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "AB12_x-y" << "invite_code_AB12_x-y.png";
        // Dots and slashes are dropped, so a code cannot steer the saved file into another folder
        // or make it hidden.
        QTest::newRow("path") << "../../.bashrc" << "invite_code_bashrc.png";
        QTest::newRow("slashes and blanks") << "a/b c\\d" << "invite_code_abcd.png";
        // 码 counts as a letter in Unicode, so a test such as QChar::isLetter would keep it. The
        // rule has to accept ASCII letters alone.
        QTest::newRow("non-ASCII letters") << "码AB" << "invite_code_AB.png";
        QTest::newRow("empty") << "" << "invite_code_.png";
    }
    void qrFileName()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QCOMPARE(invite::qrFileName(code), name);
    }

    void transferAmounts_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<std::optional<qint64>>("cents");
        QTest::addColumn<bool>("fits");
        using C = std::optional<qint64>;
        // The balance is 1050 cents: 10 becomes 1000 and fits, 11 becomes 1100 and does not.
        QTest::newRow("ten of 10.50") << "10" << C(1000) << true;
        QTest::newRow("eleven of 10.50") << "11" << C(1100) << false;
        QTest::newRow("blanks around") << " 7 " << C(700) << true;
        QTest::newRow("zero") << "0" << C() << false;
        QTest::newRow("negative") << "-5" << C() << false;
        QTest::newRow("letters") << "abc" << C() << false;
        QTest::newRow("fraction") << "1.5" << C() << false;
    }
    void transferAmounts()
    {
        QFETCH(QString, typed);
        QFETCH(std::optional<qint64>, cents);
        QFETCH(bool, fits);
        QCOMPARE(invite::transferCents(typed), cents);
        // An amount that was refused has no cents to compare, so in the rows with C() the fits
        // column is not looked at.
        if (cents) QCOMPARE(invite::withinBalance(*cents, 1050), fits);
    }
};

DOVRIN_TEST_CORE_MAIN(TestInviteRules)
#include "tst_invite_rules.moc"
