#include <QJsonArray>
#include <QJsonObject>

#include "common/common_print.h"
#include "common/http_overrides.h"
#include "common/panel/api_service.h"
#include "common/panel/config_service.h"
#include "common/panel/request.h"
#include "common/timer_source.h"
#include "standin_process.h"
#include "support/test_support.h"
#include "support/watched_clock.h"

class TestPanelUpdate : public QObject {
    Q_OBJECT
    StandinProcess m_standin;

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_standin.start()); }
    // Requests that lost a race end once their client is gone; let them.
    void cleanup() { testsupport::turnLoop(); }
    void init()
    {
        m_standin.reset();
        m_standin.pointSettingsHere({m_standin.url("/ConFigOss.json")});
        QNetworkProxyFactory::setApplicationProxyFactory(nullptr);
    }

    void updateCheck_data()
    {
        QTest::addColumn<QJsonObject>("manifest");
        QTest::addColumn<QString>("installed");
        QTest::addColumn<QString>("source"); // path on the stand-in, or a DNS name
        QTest::addColumn<QString>("tag");    // empty: no update
        QTest::addColumn<QString>("download"); // "<none>": absent

        const QJsonObject plain{{"version", "v1.3.0"}, {"body", "notes"}, {"download_url", "https://d.example/top"}};
        QTest::newRow("letter v kept in the result") << plain << "1.2.9" << "/update/manifest.json" << "v1.3.0"
                                                     << "https://d.example/top";
        QTest::newRow("installed with a v as well") << plain << "v1.2.9" << "/update/manifest.json" << "v1.3.0"
                                                    << "https://d.example/top";
        QTest::newRow("equal versions") << plain << "1.3.0" << "/update/manifest.json" << "" << "";
        QTest::newRow("build number decides")
            << QJsonObject{{"version", "1.2.0+5"}} << "1.2.0+4" << "/update/manifest.json" << "1.2.0+5" << "<none>";
        QTest::newRow("missing version counts as 1.0.0")
            << QJsonObject{{"body", "b"}} << "1.0.0" << "/update/manifest.json" << "" << "";
        QTest::newRow("missing version against an older install")
            << QJsonObject{{"body", "b"}} << "0.9" << "/update/manifest.json" << "1.0.0" << "<none>";
        QTest::newRow("version that is not numeric") << QJsonObject{{"version", "beta"}} << "1.0.0"
                                                     << "/update/manifest.json" << "" << "";
        QTest::newRow("version as a number keeps every digit") << QJsonObject{{"version", 1234567.5}} << "1.0.0"
                                                               << "/update/manifest.json" << "1234567.5" << "<none>";
        QTest::newRow("linux entry replaces the address and version")
            << QJsonObject{{"version", "1.0.0"},
                           {"download_url", "https://d.example/top"},
                           {"platforms", QJsonObject{{"linux", QJsonObject{{"download_url", "https://d.example/linux"},
                                                                           {"version", "2.0.0"}}},
                                                     {"windows", QJsonObject{{"version", "9.0.0"}}}}}}
            << "1.5.0" << "/update/manifest.json" << "2.0.0" << "https://d.example/linux";
        QTest::newRow("linux entry without an address keeps the top one")
            << QJsonObject{{"version", "2.0.0"},
                           {"download_url", "https://d.example/top"},
                           {"platforms", QJsonObject{{"linux", QJsonObject{{"body", "linux notes"}}}}}}
            << "1.0.0" << "/update/manifest.json" << "2.0.0" << "https://d.example/top";
        QTest::newRow("Base64 manifest over HTTP") << plain << "1.2.9" << "/update/manifest.b64" << "v1.3.0"
                                                   << "https://d.example/top";
        QTest::newRow("manifest in DNS TXT records") << plain << "1.2.9" << "update.standin.test" << "v1.3.0"
                                                     << "https://d.example/top";
        QTest::newRow("manifest missing") << plain << "1.0.0" << "/update/none.json" << "" << "";
    }
    void updateCheck()
    {
        QFETCH(QJsonObject, manifest);
        QFETCH(QString, installed);
        QFETCH(QString, source);
        QFETCH(QString, tag);
        QFETCH(QString, download);

        QJsonObject config = m_standin.configDocument({m_standin.origin()});
        config.insert("UpdateUrl", source.startsWith('/') ? m_standin.url(source) : source);
        m_standin.setData(QJsonObject{{"manifest", manifest}, {"config", config}});

        ApiService api(std::make_shared<MemoryCredentialStore>());
        ConfigService configs(&api);
        api.setConfigService(&configs);
        Request request;
        request.setApiService(&api);
        request.setInstalledVersionProvider([installed] { return installed; });

        const std::optional<UpdateRelease> release = QCoro::waitFor(request.checkForUpdate());
        QVERIFY(configs.currentConfig()); // fetched first, since none was current
        if (tag.isEmpty()) {
            QVERIFY(!release);
            return;
        }
        QVERIFY(release);
        QCOMPARE(release->tagName, tag);
        QCOMPARE(release->name, tag);
        QCOMPARE(release->version, tag);
        if (download == QLatin1String("<none>")) {
            QCOMPARE(release->downloadUrl, std::nullopt);
            QCOMPARE(release->htmlUrl, QString());
        } else {
            QCOMPARE(release->downloadUrl, download);
            QCOMPARE(release->htmlUrl, download);
        }
    }

    // A manifest that trickles in without end, slowly enough that the
    // receive limit never runs, is given up at the deadline of each attempt;
    // the retries follow as after any time-out, and the check finds no
    // update. The clock moves a second at a time, only once every receive
    // limit has restarted since it last moved, or during a retry's pause.
    void tricklingManifestIsCut_data()
    {
        QTest::addColumn<QString>("source"); // path on the stand-in, or a DNS name
        QTest::addColumn<QStringList>("endless");
        QTest::newRow("at an address") << "/update/trickle" << QStringList{"/update/trickle"};
        QTest::newRow("in DNS TXT records")
            << "update.standin.test" << QStringList{"/ali/resolve", "/cloudflare/dns-query"};
    }
    void tricklingManifestIsCut()
    {
        QFETCH(QString, source);
        QFETCH(QStringList, endless);
        QJsonObject config = m_standin.configDocument({m_standin.origin()});
        config.insert("UpdateUrl", source.startsWith('/') ? m_standin.url(source) : source);
        m_standin.setData(QJsonObject{{"config", config}});
        QJsonArray scripts;
        for (const QString &path : endless)
            scripts.append(StandinProcess::tricklingForever(path));
        m_standin.script(scripts);

        ApiService api(std::make_shared<MemoryCredentialStore>());
        ConfigService configs(&api);
        api.setConfigService(&configs);
        // Fetched on the real clock: only the manifest's read runs on the test's.
        QVERIFY(QCoro::waitFor(configs.fetchConfig()).isSuccess());
        Request request;
        request.setApiService(&api);
        request.setInstalledVersionProvider([] { return QStringLiteral("1.0.0"); });

        testsupport::WatchedTimeScope time;
        const auto pending = startTask(request.checkForUpdate());
        const int attempts = ApiService::maxRetries + 1;
        const int pauses = ApiService::maxRetries * (ApiService::maxRetries + 1) / 2;
        const int limit = attempts * int(ApiService::manifestDeadlineMs / 1000) + pauses;
        const int seconds = testsupport::moveWhileTrickling(
            time.source, [&] { return pending->done(); }, ApiService::receiveTimeoutMs, limit,
            {ApiService::connectTimeoutMs, ApiService::sendTimeoutMs, ApiService::receiveTimeoutMs});
        QVERIFY2(seconds <= limit, "still reading past the deadline");
        QTRY_VERIFY(pending->done());
        QVERIFY(!*pending->value);
        // Cut by its own bound, not by anything before it.
        QCOMPARE(seconds, limit);
        for (const QString &path : endless) QCOMPARE(m_standin.log(path).size(), attempts);
    }

    void moreLinks_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QJsonArray>("scripts");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("logged");
        QTest::newRow("address") << "{o}/more/links.json" << QJsonArray{} << true << "";
        QTest::newRow("DNS name, Alibaba fails, Cloudflare delivers")
            << "more.standin.test" << QJsonArray{QJsonObject{{"path", "/ali/resolve"}, {"drop", true}}} << true << "";
        QTest::newRow("empty source sends nothing") << "" << QJsonArray{} << false << "";
        QTest::newRow("status other than 200") << "{o}/more/none.json" << QJsonArray{} << false
                                               << "获取更多链接配置失败: 服务器返回错误: 404";
        QTest::newRow("undecodable reply")
            << "{o}/more/bad" << QJsonArray{QJsonObject{{"path", "/more/bad"}, {"body", "not json"}}} << false
            << "获取更多链接配置失败: 配置解析失败：无法解码数据";
        QTest::newRow("no such DNS name") << "nothing.standin.test" << QJsonArray{} << false << "获取更多链接配置失败: ";
        QTest::newRow("reply past the cap is stopped and said so")
            << "{o}/more/endless"
            << QJsonArray{QJsonObject{{"path", "/more/endless"}, {"size", ApiService::maxMoreLinksBytes + 1}}} << false
            << QString("获取更多链接配置失败: " + Request::downloadTooLargeText(ApiService::maxMoreLinksBytes));
    }
    void moreLinks()
    {
        QFETCH(QString, source);
        QFETCH(QJsonArray, scripts);
        QFETCH(bool, found);
        QFETCH(QString, logged);
        source.replace("{o}", m_standin.origin());
        if (!scripts.isEmpty()) m_standin.script(scripts);
        // Nothing sent is checked on a stand-in no earlier row has talked
        // to: a lookup that lost an earlier race may still be retrying.
        StandinProcess quiet;
        if (source.isEmpty()) {
            QVERIFY(quiet.start());
            quiet.pointSettingsHere({quiet.url("/ConFigOss.json")});
        }
        ApiService api(std::make_shared<MemoryCredentialStore>());
        QStringList lines;
        commonPrint().setPrinter([&](const QString &line) { lines << line; });
        const auto config = QCoro::waitFor(api.fetchMoreLinkConfig(source));
        commonPrint().setPrinter(nullptr);
        QCOMPARE(config.has_value(), found);
        if (found) QCOMPARE(config->groups.first().list.first().text, QStringLiteral("Uptime board"));
        if (source.isEmpty()) QCOMPARE(quiet.log().size(), 0);
        if (!logged.isEmpty()) QVERIFY2(lines.join('\n').contains(logged), qPrintable(lines.join('\n')));
    }

    // A more-links document that trickles in without end, slowly enough
    // that the receive limit never runs, is given up at the deadline and the
    // page gets none. The clock moves a second at a time, only once every
    // receive limit has restarted since it last moved.
    void tricklingMoreLinksAreCut_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("endless"); // paths on the stand-in
        QTest::newRow("at an address") << "{o}/more/trickle" << QStringList{"/more/trickle"};
        QTest::newRow("in DNS TXT records")
            << "more.standin.test" << QStringList{"/ali/resolve", "/cloudflare/dns-query"};
    }
    void tricklingMoreLinksAreCut()
    {
        QFETCH(QString, source);
        QFETCH(QStringList, endless);
        source.replace("{o}", m_standin.origin());
        QJsonArray scripts;
        for (const QString &path : endless)
            scripts.append(StandinProcess::tricklingForever(path));
        m_standin.script(scripts);

        testsupport::WatchedTimeScope time;
        ApiService api(std::make_shared<MemoryCredentialStore>());
        QStringList lines;
        commonPrint().setPrinter([&](const QString &line) { lines << line; });
        const auto pending = startTask(api.fetchMoreLinkConfig(source));
        // Every endless read has begun, and nothing else is left to wait for.
        for (const QString &path : endless) QTRY_COMPARE(m_standin.log(path).size(), 1);
        const int limit = int(ApiService::moreLinksDeadlineMs / 1000);
        const int seconds = testsupport::moveWhileTrickling(time.source, [&] { return pending->done(); },
                                                            ApiService::moreLinksReceiveTimeoutMs, limit);
        commonPrint().setPrinter(nullptr);
        QVERIFY2(seconds <= limit, "still reading past the deadline");
        QTRY_VERIFY(pending->done());
        QVERIFY(!*pending->value);
        QCOMPARE(lines.filter(QStringLiteral("获取更多链接配置失败: ")).size(), 1);
        // Cut by its own bound, not by anything before it.
        QCOMPARE(seconds, limit);
    }

    void defaultsOfTheManifest()
    {
        const QJsonObject reduced = ApiService::extractPlatformSpecificUpdateInfo(
            QJsonObject{{"platforms", QJsonObject{{"linux", "not an object"}}}}, "linux");
        QCOMPARE(reduced.value("version").toString(), QStringLiteral("1.0.0"));
        QCOMPARE(reduced.value("body").toString(), QStringLiteral("新版本发布"));
        QVERIFY(reduced.value("download_url").isNull());
    }

    void subscriptionDownload()
    {
        Request request;
        request.setUserAgentProvider([] { return QStringLiteral("clash-verge/custom"); });
        const HttpResult result = QCoro::waitFor(request.getFileResponseForUrl(m_standin.url("/sub/abc")));
        QVERIFY(result.ok());
        QCOMPARE(result.response->status, 200);
        QVERIFY(result.response->body.startsWith("mixed-port"));
        QVERIFY(result.response->header("subscription-userinfo")->startsWith("upload=1024"));
        QVERIFY(result.response->header("CONTENT-DISPOSITION")->contains("Dovrin%20Standin.yaml"));
        const QJsonValue entry = m_standin.log("/sub/abc").first();
        QCOMPARE(StandinProcess::header(entry, "User-Agent"), QStringLiteral("clash-verge/custom"));
        QVERIFY(!StandinProcess::hasHeader(entry, "Authorization"));
        QCOMPARE(entry["proxiedHost"].toString(), QString());
    }

    void downloadFailsOutside2xx()
    {
        Request request;
        const HttpResult result = QCoro::waitFor(request.getFileResponseForUrl(m_standin.url("/sub-missing")));
        QVERIFY(!result.ok());
        QCOMPARE(result.error->kind, HttpErrorKind::badResponse);
        QCOMPARE(result.error->response->status, 404);
        // The application's own User-Agent when none is configured.
        QVERIFY(StandinProcess::header(m_standin.log("/sub-missing").first(), "User-Agent").startsWith("Pellam/v"));
    }

    // A download stops at its cap and says so in words; the default cap
    // still takes a profile of tens of megabytes. One that announces more
    // than the cap is refused at its head, before any of its body comes;
    // one without a length is cut soon after it passes the cap.
    void downloadStopsAtItsCap_data()
    {
        QTest::addColumn<qint64>("cap"); // 0: the default
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("transfer"); // "length", "chunked", "held": a length, and the body never sent
        QTest::addColumn<bool>("loads");
        QTest::addColumn<qint64>("mostSent"); // of the body; -1: no bound
        constexpr qint64 mib = 1024 * 1024;
        QTest::newRow("a profile of 20 MiB loads") << qint64(0) << 20 * mib << "length" << true << qint64(-1);
        QTest::newRow("at the cap") << qint64(1000) << qint64(1000) << "length" << true << qint64(-1);
        QTest::newRow("one byte past the cap") << qint64(1000) << qint64(1001) << "length" << false << qint64(-1);
        QTest::newRow("a chunked profile of 3 MiB loads") << qint64(0) << 3 * mib << "chunked" << true << qint64(-1);
        QTest::newRow("chunked, at the cap") << qint64(1000) << qint64(1000) << "chunked" << true << qint64(-1);
        QTest::newRow("200 MiB announced: refused at its head")
            << qint64(0) << 200 * mib << "held" << false << qint64(0);
        // Past the cap, what the network stack reads ahead and the socket
        // buffers of loopback at most.
        QTest::newRow("chunked past the cap: cut near it")
            << 4 * mib << 64 * mib << "chunked" << false << 4 * mib + 16 * mib;
    }
    void downloadStopsAtItsCap()
    {
        QFETCH(qint64, cap);
        QFETCH(qint64, size);
        QFETCH(QString, transfer);
        QFETCH(bool, loads);
        QFETCH(qint64, mostSent);
        // Bytes that show a body put together in the wrong order.
        const QByteArray fill = QByteArrayLiteral("0123456789abcdefghijklmnopqrstuvwxyz\n");
        m_standin.script(QJsonObject{{"path", "/sub/large"}, {"size", size}, {"fillHex", QString::fromLatin1(fill.toHex())},
                                     {"chunked", transfer == "chunked"}, {"holdBody", transfer == "held"}});
        Request request;
        if (cap > 0) request.setMaxDownloadBytes(cap);
        const HttpResult result = QCoro::waitFor(request.getFileResponseForUrl(m_standin.url("/sub/large")));
        QCOMPARE(result.ok(), loads);
        if (loads) {
            QCOMPARE(result.response->body.size(), size);
            QVERIFY(result.response->body == fill.repeated(size / fill.size() + 1).left(size));
            return;
        }
        QCOMPARE(result.error->kind, HttpErrorKind::other);
        QCOMPARE(result.error->message, Request::downloadTooLargeText(cap > 0 ? cap : Request::maxDownloadBytes));
        // The stand-in tells once the client has closed the connection.
        QJsonValue entry;
        QTRY_VERIFY((entry = m_standin.log("/sub/large").first()).toObject().contains("bodyBytesSent"));
        if (mostSent < 0) return;
        QVERIFY(!entry["bodyWhole"].toBool());
        QVERIFY2(entry["bodyBytesSent"].toInteger() <= mostSent, qPrintable(QString::number(entry["bodyBytesSent"].toInteger())));
    }

    // The cap is for the answer a download keeps. A redirect is followed
    // and an error status fails with its status, however long their bodies
    // are: such a body is kept while it fits the cap and not read past it.
    void repliesNotKeptPassTheCap_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("transfer"); // "length", "chunked", "held", "endless", "small"
        QTest::newRow("redirect, body past the cap") << 302 << "length";
        QTest::newRow("redirect, chunked body past the cap") << 301 << "chunked";
        QTest::newRow("redirect announcing 200 MiB it never sends") << 302 << "held";
        QTest::newRow("redirect with an endless body") << 307 << "endless";
        QTest::newRow("error status, body past the cap") << 404 << "length";
        QTest::newRow("error status, chunked body past the cap") << 500 << "chunked";
        QTest::newRow("error status announcing 200 MiB it never sends") << 403 << "held";
        QTest::newRow("error status with an endless body") << 503 << "endless";
        QTest::newRow("error status with a body that fits keeps it") << 404 << "small";
    }
    void repliesNotKeptPassTheCap()
    {
        QFETCH(int, status);
        QFETCH(QString, transfer);
        constexpr qint64 cap = 1000;
        QJsonObject first{{"path", "/sub/moved"}, {"status", status}};
        if (transfer == "small") {
            first.insert("body", "gone");
        } else if (transfer == "endless") {
            first.insert("endless", true);
        } else {
            first.insert("size", transfer == "held" ? qint64(200) * 1024 * 1024 : 5 * cap);
            first.insert("chunked", transfer == "chunked");
            first.insert("holdBody", transfer == "held");
        }
        if (status / 100 == 3) first.insert("location", "/sub/small");
        m_standin.script(QJsonArray{first, QJsonObject{{"path", "/sub/small"}, {"body", "mixed-port: 7890\n"}}});
        Request request;
        request.setMaxDownloadBytes(cap);
        const HttpResult result = QCoro::waitFor(request.getFileResponseForUrl(m_standin.url("/sub/moved")));
        if (status / 100 == 3) {
            QVERIFY2(result.ok(), qPrintable(result.error ? result.error->message : QString()));
            QCOMPARE(result.response->body, QByteArray("mixed-port: 7890\n"));
            QCOMPARE(m_standin.log("/sub/small").size(), 1);
            return;
        }
        QVERIFY(!result.ok());
        QCOMPARE(result.error->kind, HttpErrorKind::badResponse);
        QVERIFY(result.error->response);
        QCOMPARE(result.error->response->status, status);
        QCOMPARE(result.error->response->body, transfer == "small" ? QByteArray("gone") : QByteArray());
    }

    // A download that trickles in without end, slowly enough that the
    // inactivity limit never runs, stops at its deadline and says so in the
    // user's language. The clock moves a second at a time, only once the
    // inactivity limit has restarted since it last moved.
    void tricklingDownloadStopsAtItsDeadline_data()
    {
        QTest::addColumn<qint64>("deadlineMs"); // 0: the default
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("told");
        QTest::newRow("the default deadline")
            << qint64(0) << "en" << "The download was stopped: it did not finish within 300 seconds";
        QTest::newRow("a deadline of its own, in Indonesian")
            << qint64(20'000) << "id" << "Unduhan dihentikan: tidak selesai dalam 20 detik";
    }
    void tricklingDownloadStopsAtItsDeadline()
    {
        QFETCH(qint64, deadlineMs);
        QFETCH(QString, locale);
        QFETCH(QString, told);
        const testsupport::ScopedLanguage language(locale);
        m_standin.script(StandinProcess::tricklingForever("/sub/trickle"));
        testsupport::WatchedTimeScope time;
        Request request;
        if (deadlineMs > 0) request.setDownloadDeadline(deadlineMs);
        const auto pending = startTask(request.getFileResponseForUrl(m_standin.url("/sub/trickle")));
        QTRY_COMPARE(m_standin.log("/sub/trickle").size(), 1);
        const int limit = int((deadlineMs > 0 ? deadlineMs : Request::downloadDeadlineMs) / 1000);
        const int seconds = testsupport::moveWhileTrickling(time.source, [&] { return pending->done(); },
                                                            Request::inactivityTimeoutMs, limit);
        QVERIFY2(seconds <= limit && seconds >= 0, "still reading past the deadline");
        QTRY_VERIFY(pending->done());
        // Cut by its own bound, not by anything before it.
        QCOMPARE(seconds, limit);
        const HttpResult &result = *pending->value;
        QVERIFY(!result.ok());
        QCOMPARE(result.error->kind, HttpErrorKind::receiveTimeout);
        QCOMPARE(result.error->message, told);
    }

    // While the core runs, downloads go through its mixed port; loopback
    // addresses never do.
    void downloadThroughMixedPort()
    {
        const int port = m_standin.port();
        VeloranHttpOverrides::install([port] { return std::optional<int>(port); });
        Request request;
        request.setUserAgentProvider([] { return QStringLiteral("global-ua"); });
        const HttpResult result = QCoro::waitFor(request.getFileResponseForUrl("http://subscription.invalid/sub/x"));
        QVERIFY2(result.ok(), qPrintable(result.error ? result.error->message : QString()));
        const QJsonValue entry = m_standin.log("/sub/x").first();
        QCOMPARE(entry["proxiedHost"].toString(), QStringLiteral("subscription.invalid"));
        QCOMPARE(StandinProcess::header(entry, "User-Agent"), QStringLiteral("global-ua"));
        // The panel client follows the same rule; loopback stays direct.
        HttpClient direct;
        QVERIFY(QCoro::waitFor(direct.send(HttpRequest{"GET", m_standin.url("/sub/y")})).ok());
        QCOMPARE(m_standin.log("/sub/y").first()["proxiedHost"].toString(), QString());
    }

    // A subscription host that stops sending cannot hang the profile load.
    void stalledDownloadTimesOut()
    {
        m_standin.script(QJsonObject{{"path", "/sub/stalled"}, {"hang", true}});
        testsupport::WatchedTimeScope time;
        Request request;
        auto pending = startTask(request.getFileResponseForUrl(m_standin.url("/sub/stalled")));
        // Sent, and the client knows it: its inactivity limit runs.
        QTRY_VERIFY(time.source.isArmed(Request::inactivityTimeoutMs));
        QCOMPARE(m_standin.log("/sub/stalled").size(), 1);
        time.source.advance(Request::inactivityTimeoutMs - 1);
        QVERIFY(!pending->done());
        time.source.advance(1);
        QTRY_VERIFY(pending->done());
        QCOMPARE(pending->value->error->kind, HttpErrorKind::receiveTimeout);
    }
};

DOVRIN_TEST_CORE_MAIN(TestPanelUpdate)
#include "tst_panel_update.moc"
