/*
 * Checks what the log hides before a line is printed or stored, and which proxy a request gets.
 * Text given to a CommonPrint goes to a replaceable printer and, when one is set, a sink; the
 * tests install lambdas for both and compare the masked lines they receive. Qt's own messages take
 * the same path through the shared commonPrint(), which has to be put back afterwards. A further
 * test swaps printer and sink while worker threads log. The domain filter and the proxy rule are
 * plain calls that need no printer.
 */
#include <QThread>
#include <atomic>
#include <memory>

#include "common/common_print.h"
#include "common/http_overrides.h"
#include "common/utils.h"
#include "support/test_support.h"

class TestLogMasking : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void printerMasksAddressesAndSecrets_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("line");
        // The mask runs from the scheme to the next blank, so the token in the query goes with the
        // address and the word after it stays.
        QTest::newRow("secure address with query") << "GET https://panel.example/api/v1/x?token=abc done"
                                                   << "[APP] GET **** done";
        QTest::newRow("upper-case scheme") << "GET HTTPS://panel.example/s?token=abc done" << "[APP] GET **** done";
        // A quote ends the address too. Without that stop the closing quote and whatever follows
        // it without a blank would be lost.
        QTest::newRow("stops at a quote") << "url=\"http://a.b/c\" ok" << "[APP] url=\"****\" ok";
        QTest::newRow("bearer token") << "Authorization: Bearer eyJabc.def" << "[APP] Authorization: Bearer ****";
        // Just the value of the password is replaced. The quotes and braces around it stay, so the
        // line still reads as JSON, and the email is left as it is.
        QTest::newRow("password field") << "{\"email\":\"a@b.c\",\"password\":\"p+ss\"}"
                                        << "[APP] {\"email\":\"a@b.c\",\"password\":\"****\"}";
        QTest::newRow("plain text untouched") << "核心已启动" << QString::fromUtf8("[APP] 核心已启动");
    }
    void printerMasksAddressesAndSecrets()
    {
        QFETCH(QString, text);
        QFETCH(QString, line);
        QStringList printed;
        QList<QPair<LogLevel, QString>> stored;
        CommonPrint printer;
        printer.setPrinter([&](const QString &l) { printed.append(l); });
        printer.log(text);
        // Compared before the second log call, which would print the line again and leave two
        // entries in the list.
        QCOMPARE(printed, QStringList{line});
        printer.setSink([&](LogLevel level, const QString &payload, const QDateTime &) { stored.append({level, payload}); });
        printer.log(text, LogLevel::warning);
        // No events are processed between the log call and this check, so a line logged on the
        // printer's own thread has to reach the sink before log returns.
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored[0].first, LogLevel::warning);
        QCOMPARE(stored[0].second, line);
    }

    // Qt's own complaints reach the log list; its debug chatter does not.
    void qtWarningsGoThroughThePrinter()
    {
        QStringList printed;
        QList<QPair<LogLevel, QString>> stored;
        commonPrint().setPrinter([&](const QString &l) { printed.append(l); });
        commonPrint().setSink([&](LogLevel level, const QString &payload, const QDateTime &) { stored.append({level, payload}); });
        // The handler is global to the process, so the one that was active is kept and installed
        // again below.
        const QtMessageHandler previous = installQtMessageHandler();
        qWarning("QFont::setPointSizeF: Point size <= 0 (%d)", -1);
        qCritical() << "cannot load http://x.example/a.png";
        qDebug("chatter");
        // Handler, printer and sink are all reset before the first QCOMPARE. A failed comparison
        // returns from the slot at once, and the shared printer would then keep lambdas that refer
        // to lists already destroyed.
        qInstallMessageHandler(previous);
        commonPrint().setPrinter({});
        commonPrint().setSink({});
        QCOMPARE(printed, (QStringList{"[APP] Qt QFont::setPointSizeF: Point size <= 0 (-1)", "[APP] Qt cannot load ****"}));
        QCOMPARE(stored.size(), 2);
        // qWarning is stored as warning and qCritical as error. The qDebug text is in neither
        // list, so two entries stand for three messages.
        QCOMPARE(stored[0].first, LogLevel::warning);
        QCOMPARE(stored[1].first, LogLevel::error);
    }

    // Workers log (Qt's warnings arrive on theirs) while the interface
    // thread installs and replaces the printer and the log list: every line
    // is printed once, by the printer installed at that moment, one line at
    // a time, and a printer replaced is never called again.
    void printerAndSinkChangeWhileWorkersLog()
    {
        constexpr int kWorkers = 4;
        constexpr int kLines = 500;
        CommonPrint printer;
        // Each printer owns its tally on the heap, as a capturing lambda's
        // state is: one still called after its replacement reads freed memory.
        struct Tally {
            int lines = 0;
            // Counts the calls now running in this printer. A second call that enters before the
            // first leaves gets 1 back from fetch_add instead of 0 and sets overlapped. The other
            // two members are plain because calls are meant to come one at a time.
            std::atomic<int> inside{0};
            bool overlapped = false;
        };
        // Holds on to each tally after its printer is replaced, so that the lines can be summed at
        // the end. Only this thread touches the vector.
        std::vector<std::shared_ptr<Tally>> tallies;
        auto install = [&printer, &tallies] {
            auto tally = std::make_shared<Tally>();
            tallies.push_back(tally);
            printer.setPrinter([tally](const QString &) {
                if (tally->inside.fetch_add(1) != 0) tally->overlapped = true;
                ++tally->lines;
                tally->inside.fetch_sub(1);
            });
        };
        int delivered = 0;
        std::atomic<int> finished{0};
        std::vector<std::unique_ptr<QThread>> workers;
        // A printer has to be in place before the first worker starts, or its early lines would be
        // missing from the sum.
        install();
        for (int w = 0; w < kWorkers; ++w) {
            // w is copied because the loop variable changes and ends while the thread runs. The
            // printer and the counter are shared by reference and must outlive the workers.
            workers.emplace_back(QThread::create([&printer, &finished, w] {
                for (int i = 0; i < kLines; ++i) printer.log(QStringLiteral("worker %1 line %2").arg(w).arg(i));
                ++finished;
            }));
            workers.back()->start();
        }
        // Swaps as fast as it can until the last worker has logged its last line. Odd rounds set a
        // sink and even rounds take it away, so lines meet both states.
        for (int round = 0; finished.load() < kWorkers; ++round) {
            install();
            if (round % 2)
                printer.setSink([&delivered](LogLevel, const QString &, const QDateTime &) { ++delivered; });
            else
                printer.setSink({});
        }
        // Joining the threads comes before the tallies are read, since their plain counters are
        // safe to read from here only once no worker can write them.
        for (auto &worker : workers) QVERIFY(worker->wait(testsupport::kWaitLimitMs));
        // The lines that went to the log list arrive on this thread.
        QCoreApplication::sendPostedEvents();
        int printed = 0;
        for (const auto &tally : tallies) {
            QVERIFY(!tally->overlapped);
            printed += tally->lines;
        }
        // 4 workers with 500 lines give 2000. A lower sum means a line was lost in a swap, a
        // higher one that a line was printed twice.
        QCOMPARE(printed, kWorkers * kLines);
        // Lines logged while no sink was set never reach the counter and their number depends on
        // timing, so only the upper bound can be checked.
        QVERIFY(delivered <= kWorkers * kLines);
    }

    void filterSensitiveDomains_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("generated-looking domain") << "[DNS] resolve ab12cd34ef.top from cache"
                                                  << "[DNS] resolve **** from cache";
        QTest::newRow("plain three-label org stays") << "[DNS] resolve www.mozilla.org" << "[DNS] resolve www.mozilla.org";
        // The first label looks as generated as the masked one above. It stays because its parent
        // domain is on the kept list.
        QTest::newRow("sub-domain of a kept entry stays") << "[DNS] cache hit a1b2c3d4e5.googlevideo.com"
                                                          << "[DNS] cache hit a1b2c3d4e5.googlevideo.com";
        QTest::newRow("arrow form") << "[DNS] x9y8z7-node.xyz --> 1.1.1.1" << "[DNS] **** --> 1.***.***.*1";
        QTest::newRow("private addresses stay") << "from 192.168.1.10 to 10.0.0.1" << "from 192.168.1.10 to 10.0.0.1";
        QTest::newRow("172.32 is public") << "peer 172.32.0.1" << "peer 172.***.***.*1";
        QTest::newRow("172.16 is private") << "peer 172.16.5.4" << "peer 172.16.5.4";
        // The first number and the last digit survive, so 57 becomes *7, and the port is
        // untouched.
        QTest::newRow("public address") << "203.0.113.57:443" << "203.***.***.*7:443";
        // The first group is kept and the rest becomes three fixed groups, whatever the address's
        // real length. The port after the bracket stays.
        QTest::newRow("bracketed IPv6") << "[fe80::1]:53" << "[fe80:****:****:****]:53";
        QTest::newRow("bracket without colon") << "[abc]" << "[abc]";
    }
    void filterSensitiveDomains()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(utils::filterSensitiveDomains(text), expected);
    }

    void proxyRuleFollowsRunState()
    {
        // The lambda reads this variable anew on each call, so setting it below acts like starting
        // the core, with the same overrides object in use.
        std::optional<int> port;
        VeloranHttpOverrides overrides([&] { return port; });
        const QUrl remote(QStringLiteral("https://panel.example/api"));
        const QUrl local(QStringLiteral("http://127.0.0.1:9090/x"));
        QCOMPARE(overrides.handleFindProxy(remote), QStringLiteral("DIRECT"));
        port = 7892;
        QCOMPARE(overrides.handleFindProxy(remote), QStringLiteral("PROXY localhost:7892"));
        // A loopback address goes direct even while the proxy port is set.
        QCOMPARE(overrides.handleFindProxy(local), QStringLiteral("DIRECT"));
        // The same rule has to hold when asked through Qt's proxy query, where the answer is a
        // typed list instead of a text.
        const auto proxies = overrides.queryProxy(QNetworkProxyQuery(remote));
        QCOMPARE(proxies.first().type(), QNetworkProxy::HttpProxy);
        QCOMPARE(proxies.first().port(), quint16(7892));
    }
};

DOVRIN_TEST_CORE_MAIN(TestLogMasking)
#include "tst_log_masking.moc"
