/*
 * Checks which links openOutsideUrl passes to the opener set with setOutsideUrlOpener. Each row
 * installs an opener that records its calls, then compares both the returned value and the number
 * of calls, so a refused link must not reach the opener at all.
 */
#include <QtTest>

#include "common/safe_url.h"
#include "support/test_support.h"

class TestSafeUrl : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The opener holds a reference to a list local to the test, so it must not outlive the row.
    void cleanup() { setOutsideUrlOpener({}); }

    void onlyWebAndMailLinksOpen_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << "https://example.com/a?b=c" << true;
        QTest::newRow("http") << "http://example.com" << true;
        QTest::newRow("upper-case scheme") << "HTTPS://example.com" << true;
        QTest::newRow("mailto") << "mailto:help@example.com" << true;
        QTest::newRow("mailto without address") << "mailto:" << false;
        // A web scheme alone is not enough; the address needs a host.
        QTest::newRow("http without host") << "http:///etc/passwd" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("custom scheme") << "tg://resolve?domain=x" << false;
        QTest::newRow("relative") << "/path/only" << false;
        QTest::newRow("empty") << "" << false;
    }
    void onlyWebAndMailLinksOpen()
    {
        QFETCH(QString, url);
        QFETCH(bool, opens);
        QList<QUrl> opened;
        setOutsideUrlOpener([&](const QUrl &u) {
            opened << u;
            return true;
        });
        QCOMPARE(openOutsideUrl(QUrl(url)), opens);
        QCOMPARE(opened.size(), opens ? 1 : 0);
    }
};

DOVRIN_TEST_CORE_MAIN(TestSafeUrl)
#include "tst_safe_url.moc"
