#include "support/test_support.h"

#include <QDateTime>

#include "common/support_rules.h"
#include "l10n/app_localizations.h"

// Panel times are Unix seconds shown in local time. CTest runs this class
// three times: as set up, with TZ east of UTC and with TZ west of it
// (tests/CMakeLists.txt, files ending in _tz).
class TestSupportTimeZones : public QObject {
    Q_OBJECT

    // Hours east of UTC at the epoch.
    static int offsetHours() { return QDateTime::fromSecsSinceEpoch(0).offsetFromUtc() / 3600; }

private Q_SLOTS:
    void initTestCase()
    {
        AppLocalizations::loadForSetting(QStringLiteral("en"));
        const QByteArray tz = qgetenv("TZ");
        // The entries that ask for a zone must really run in it.
        if (tz == "JST-9") QCOMPARE(offsetHours(), 9);
        if (tz == "EST5") QCOMPARE(offsetHours(), -5);
    }

    void epochDay()
    {
        // The start of 1970 is still 31 December west of UTC.
        const QString day = offsetHours() < 0 ? QStringLiteral("1969-12-31") : QStringLiteral("1970-01-01");
        QCOMPARE(support::trafficDate(0), day);
        QCOMPARE(support::localYearMonthDay(0), day);
        QVERIFY(support::ticketCardTime(0).startsWith(day));
    }

    void ticketTimeIsLocal()
    {
        // 2024-01-01 12:34 UTC.
        const qint64 t = 1'704'112'440;
        const QDateTime local = QDateTime::fromSecsSinceEpoch(t).toLocalTime();
        QCOMPARE(support::ticketCardTime(t), local.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
        QCOMPARE(support::ticketMessageTime(t), support::ticketCardTime(t));
        const int hour = (12 + offsetHours() + 24) % 24;
        QCOMPARE(support::ticketCardTime(t).mid(11, 2), QStringLiteral("%1").arg(hour, 2, 10, QLatin1Char('0')));
    }

    void recordDayFollowsTheZone()
    {
        // 2024-03-05 23:30 UTC: already the 6th in the east.
        const qint64 t = 1'709'681'400;
        const QString expected = offsetHours() >= 1 ? QStringLiteral("2024-03-06") : QStringLiteral("2024-03-05");
        QCOMPARE(support::trafficDate(t), expected);
        QCOMPARE(support::localYearMonthDay(t), expected);
    }
};

DOVRIN_TEST_CORE_MAIN(TestSupportTimeZones)
#include "tst_support_time_tz.moc"
