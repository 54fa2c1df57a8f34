/*
 * Checks how ConfigService chooses a configuration source and a live host, against a real local
 * server process. One process serves nearly all cases, and init() resets it, the global panel
 * settings and the static API base before each data row. Rows name their sources and scripts with
 * {o} in place of the server's origin, which is known only once the process runs, and the test
 * expands it. Most cases block on the coroutine with QCoro::waitFor; the trickling case starts it
 * in the background and moves a watched clock instead.
 */
#include <QJsonArray>
#include <QJsonObject>

#include "common/common_print.h"
#include "common/panel/api_service.h"
#include "common/panel/config_service.h"
#include "common/panel/txt_document.h"
#include "standin_process.h"
#include "support/test_support.h"
#include "support/watched_clock.h"

class TestConfigService : public QObject {
    Q_OBJECT
    StandinProcess m_standin;

    // The text is taken by value, so replacing changes a copy and the row's data keep their {o}.
    QString expand(QString text) const { return text.replace(QStringLiteral("{o}"), m_standin.origin()); }
    QStringList expand(const QStringList &list) const
    {
        QStringList out;
        for (const QString &s : list) out << expand(s);
        return out;
    }
    // A configuration file served at path, marked, with these hosts.
    QJsonObject configFile(const QString &path, const QString &mark, const QStringList &hosts, int delayMs = 0) const
    {
        QJsonObject doc = m_standin.configDocument(expand(hosts));
        // The mark travels in a field of the document, so a test can tell from the fetched
        // configuration which file won.
        doc.insert("Authentication", mark);
        return QJsonObject{{"path", path}, {"body", doc}, {"contentType", "application/json"}, {"delayMs", delayMs}};
    }
    QJsonObject deadHost(const QString &name) const
    {
        // Fails the probe of one virtual host: "dead" scripts status 500 for
        // /vh/dead/api/v1/guest/comm/config, the path ConfigService asks for under the base
        // /vh/dead/api/v1.
        return QJsonObject{{"path", QString("/vh/" + name + "/api/v1/guest/comm/config")}, {"status", 500}};
    }

private Q_SLOTS:
    // When this fails, Qt Test runs none of the test functions, so the others can rely on a port.
    void initTestCase() { QVERIFY(m_standin.start()); }
    // Requests that lost a race end once their client is gone; let them.
    void cleanup() { testsupport::turnLoop(); }
    void init()
    {
        m_standin.reset();
        m_standin.pointSettingsHere();
        // The base is static and outlives the service that found it; without this, a host from one
        // case would still be set in the next.
        ConfigService::setApiBaseUrl(std::nullopt);
    }

    void race_data()
    {
        QTest::addColumn<QStringList>("sources");
        QTest::addColumn<QJsonArray>("scripts");
        QTest::addColumn<QString>("winner"); // the winner's mark, or the failure text
        QTest::addColumn<QString>("errorType");

        // Still unexpanded here. configFile() expands it in a host list, and race() expands the
        // sources.
        const QString dead = QStringLiteral("{o}/vh/dead/api/v1");
        QTest::newRow("file source 404 while DNS wins")
            << QStringList{"{o}/missing.json", "config.standin.test"} << QJsonArray{} << QString("ok:") << QString();
        QTest::newRow("Base64 file source")
            << QStringList{"{o}/ConFigOss.b64"} << QJsonArray{} << QString("ok:") << QString();
        // The file itself loads and its one host answers 500, so the failure is about hosts, not
        // about sources.
        QTest::newRow("only dead hosts")
            << QStringList{"{o}/dead.json"} << QJsonArray{configFile("/dead.json", "D", {dead}), deadHost("dead")}
            << configtext::noHosts << configtext::apiHostError;
        // A document without hosts is treated like one whose hosts are all dead: it loads but
        // cannot win.
        QTest::newRow("empty host list never wins")
            << QStringList{"{o}/empty.json"} << QJsonArray{configFile("/empty.json", "E", {})} << configtext::noHosts
            << configtext::apiHostError;
        // One source of each kind fails, a file and a DNS name, so no configuration is obtained at
        // all and the error type differs from the dead host rows.
        QTest::newRow("all sources fail")
            << QStringList{"{o}/missing.json", "unknown.standin.test"} << QJsonArray{} << configtext::allFailed
            << configtext::configError;
        QTest::newRow("no sources") << QStringList{} << QJsonArray{} << configtext::noSources << configtext::configError;
        // The fast file arrives first but its host is dead; the slow one is delayed by 300 ms.
        // Arriving first is therefore not enough, a source wins through a host that answers.
        QTest::newRow("slow source with a live host beats a fast one with dead hosts")
            << QStringList{"{o}/fast.json", "{o}/slow.json"}
            << QJsonArray{configFile("/fast.json", "fast", {dead}), deadHost("dead"),
                          configFile("/slow.json", "slow", {"{o}"}, 300)}
            << QString("ok:slow") << QString();
        // One dead entry must not cost the source its place while another host in the same list is
        // live.
        QTest::newRow("dead host first, live host second")
            << QStringList{"{o}/two.json"}
            << QJsonArray{configFile("/two.json", "two", {dead, "{o}"}), deadHost("dead")} << QString("ok:two")
            << QString();
        // Two resolvers fail in different ways, one with an unusable body and one with an HTTP
        // error, so the text has to come from a remaining one.
        QTest::newRow("first resolver answers Status 3, another delivers")
            << QStringList{"config.standin.test"}
            << QJsonArray{QJsonObject{{"path", "/ali/resolve"}, {"body", QJsonObject{{"Status", 3}}}},
                          QJsonObject{{"path", "/google/resolve"}, {"status", 500}}}
            << QString("ok:") << QString();
        // The hosts list is empty here too, yet the result is allFailed and not noHosts: the
        // missing key rejects the document before its hosts matter.
        QTest::newRow("file whose required key is missing loses its source")
            << QStringList{"{o}/bad.json"}
            << QJsonArray{QJsonObject{{"path", "/bad.json"}, {"body", QJsonObject{{"hosts", QJsonArray{}}}}}}
            << configtext::allFailed << configtext::configError;
    }
    void race()
    {
        QFETCH(QStringList, sources);
        QFETCH(QJsonArray, scripts);
        QFETCH(QString, winner);
        QFETCH(QString, errorType);
        // Replaces the default sources that init() has just set.
        panelSettings().configSources = expand(sources);
        if (!scripts.isEmpty()) m_standin.script(scripts);

        ApiService api(std::make_shared<MemoryCredentialStore>());
        ConfigService service(&api);
        const Result<RemoteConfig> fetched = QCoro::waitFor(service.fetchConfig());
        // The prefix separates success from failure: "ok:slow" expects a fetch that succeeds with
        // the mark "slow", while any other text is the expected failure message.
        if (winner.startsWith(QLatin1String("ok:"))) {
            QVERIFY2(fetched.isSuccess(), qPrintable(fetched.message));
            QCOMPARE(fetched.data->authentication, winner.mid(3));
            QCOMPARE(service.currentConfig()->authentication, winner.mid(3));
        } else {
            QCOMPARE(fetched.message, winner);
            // A failed fetch must not leave a configuration behind.
            QVERIFY(!service.currentConfig());
        }

        // A second service has no configuration from the fetch above, so checkAvailability() has
        // to find the same outcome by itself from the same sources and scripts.
        ConfigService again(&api);
        const bool available = QCoro::waitFor(again.checkAvailability());
        QCOMPARE(available, errorType.isEmpty());
        // After success there is no error type; value_or() turns that into the empty text such
        // rows carry.
        QCOMPARE(again.lastErrorType().value_or(QString()), errorType);
        if (available) {
            // Checked before the comparison below dereferences the optional.
            QVERIFY(ConfigService::apiBaseUrl());
            QCOMPARE(api.baseUrl(), *ConfigService::apiBaseUrl());
        }
    }

    void normaliseHost_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("base");
        // The rows together fix the rule: surrounding blanks and a closing slash go, a missing
        // scheme becomes https, and /api/v1 is added just when the entry has no path of its own.
        // So "a.example" gains it, but "a.example/x" keeps /x.
        QTest::newRow("scheme and host") << "https://a.example" << "https://a.example/api/v1";
        QTest::newRow("one trailing slash") << "https://a.example/" << "https://a.example/api/v1";
        QTest::newRow("with port, blanks around") << "  http://a.example:8080  " << "http://a.example:8080/api/v1";
        QTest::newRow("own path kept") << "https://a.example/panel/api/v1/" << "https://a.example/panel/api/v1";
        QTest::newRow("no scheme gets https") << "a.example" << "https://a.example/api/v1";
        QTest::newRow("no scheme with a path") << "a.example/x" << "https://a.example/x";
    }
    void normaliseHost()
    {
        QFETCH(QString, entry);
        QFETCH(QString, base);
        QCOMPARE(ConfigService::normaliseHost(entry), base);
    }

    void probePaths()
    {
        ApiService api(std::make_shared<MemoryCredentialStore>());
        ConfigService service(&api);
        // The result is the normalised base and not the entry as given. The log then shows a
        // single probe at guest/comm/config below that base.
        QCOMPARE(QCoro::waitFor(service.checkHost(m_standin.origin() + "/")), m_standin.url("/api/v1"));
        QCOMPARE(m_standin.log("/api/v1/guest/comm/config").size(), 1);
        QCOMPARE(QCoro::waitFor(service.checkHost(m_standin.url("/vh/b/api/v1"))), m_standin.url("/vh/b/api/v1"));
        QCOMPARE(m_standin.log("/vh/b/api/v1/guest/comm/config").size(), 1);
        // An empty entry gives no base.
        QCOMPARE(QCoro::waitFor(service.checkHost(QString())), std::nullopt);
    }

    void findAvailableHostHandsBaseToPanelClient()
    {
        panelSettings().configSources = {m_standin.url("/ConFigOss.json")};
        ApiService api(std::make_shared<MemoryCredentialStore>());
        ConfigService service(&api);
        // The base found has to appear in three places: the return value, the static ConfigService
        // value and the panel client.
        QCOMPARE(QCoro::waitFor(service.findAvailableHost()), m_standin.url("/api/v1"));
        QCOMPARE(ConfigService::apiBaseUrl(), m_standin.url("/api/v1"));
        QCOMPARE(api.baseUrl(), m_standin.url("/api/v1"));
    }

    void txtAnswers_data()
    {
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<bool>("reads");
        const QByteArray doc = QJsonDocument(m_standin.configDocument({"https://p.example"})).toJson(QJsonDocument::Compact);
        const QString b64 = QString::fromLatin1(doc.toBase64());
        // Cuts the Base64 text into 20 characters, the next 30 and the rest, so a correct reading
        // depends on joining the parts in order with nothing between them.
        const QString a = b64.left(20), b = b64.mid(20, 30), c = b64.mid(50);
        auto txt = [](const QString &data) { return QJsonObject{{"type", 16}, {"data", data}}; };
        // The first record holds two quoted strings with a blank between them and the second holds
        // one. Quotes and blank have to go before the three parts form valid Base64 again.
        QTest::newRow("quoted strings and records joined")
            << QJsonObject{{"Answer", QJsonArray{txt('"' + a + "\" \"" + b + '"'), txt('"' + c + '"')}}} << true;
        // The record of another type comes first, so taking the first answer without checking its
        // type would fail.
        QTest::newRow("CNAME skipped")
            << QJsonObject{{"Answer", QJsonArray{QJsonObject{{"type", 5}, {"data", "x.example."}}, txt(b64)}}} << true;
        QTest::newRow("lower-case answer key") << QJsonObject{{"answer", QJsonArray{txt(b64)}}} << true;
        // Removing the quotes of TXT strings also removes those of the JSON itself, so what is
        // left no longer parses.
        QTest::newRow("plain JSON in TXT loses its quotes")
            << QJsonObject{{"Answer", QJsonArray{txt(QString::fromUtf8(doc))}}} << false;
        // The first record alone would read well; a single element of the wrong kind rejects the
        // whole response.
        QTest::newRow("answer that is not an object")
            << QJsonObject{{"Answer", QJsonArray{txt(b64), 7}}} << false;
        QTest::newRow("no answers") << QJsonObject{{"Answer", QJsonArray{}}} << false;
    }
    void txtAnswers()
    {
        QFETCH(QJsonObject, body);
        QFETCH(bool, reads);
        const auto config = ConfigService::processDnsTxtResponse(body);
        QCOMPARE(config.has_value(), reads);
        // Rows that must not read have no configuration to look into.
        if (reads) QCOMPARE(config->hosts, QStringList{"https://p.example"});
    }

    void decodeDocument_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("decodes");
        QTest::newRow("plain JSON") << R"({"a":1})" << true;
        QTest::newRow("Base64 of JSON, blanks around") << QString("  " + QByteArray(R"({"a":1})").toBase64() + "\n") << true;
        // The Base64 decodes to "hello", which is not JSON, and that ends the attempt.
        QTest::newRow("Base64 of something else is not retried as JSON")
            << QString::fromLatin1(QByteArray("hello").toBase64()) << false;
        // Valid JSON is not enough, the top level has to be an object.
        QTest::newRow("JSON that is not an object") << "[1,2]" << false;
        QTest::newRow("neither") << "not json" << false;
    }
    void decodeDocument()
    {
        QFETCH(QString, text);
        QFETCH(bool, decodes);
        QCOMPARE(txtdoc::decodeDocument(text).has_value(), decodes);
    }

    void sizeCap_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("passes");
        // The limit is inclusive: 5242880 bytes pass and 5242881 do not.
        QTest::newRow("exactly 5 MiB") << ConfigService::maxBodyBytes << true;
        QTest::newRow("one byte more") << ConfigService::maxBodyBytes + 1 << false;
    }
    void sizeCap()
    {
        QFETCH(qint64, size);
        QFETCH(bool, passes);
        m_standin.script(QJsonObject{{"path", "/big"}, {"size", size}});
        // This case uses just the service's HTTP client, so no panel client is given.
        ConfigService service(nullptr);
        HttpRequest request;
        request.path = m_standin.url("/big");
        const HttpResult result = QCoro::waitFor(service.client()->send(request));
        QCOMPARE(result.ok(), passes);
        if (!passes) QCOMPARE(result.error->message, configtext::tooLarge);
    }

    // A read that trickles in without end, slowly enough that the receive
    // limit never runs, ends at the deadline of the whole request, whichever
    // read it is. The clock moves a second at a time, and only once every
    // receive limit has restarted since it last moved.
    void tricklingReadIsCut_data()
    {
        QTest::addColumn<QStringList>("sources");
        QTest::addColumn<QJsonArray>("scripts");
        QTest::addColumn<QStringList>("endless"); // paths on the stand-in
        QTest::addColumn<QString>("failure");
        QTest::newRow("configuration file")
            << QStringList{"{o}/trickle.json"} << QJsonArray{} << QStringList{"/trickle.json"} << configtext::allFailed;
        // All three have to trickle, because one resolver that delivered would be enough for the
        // source.
        QTest::newRow("every resolver of a DNS source")
            << QStringList{"config.standin.test"} << QJsonArray{}
            << QStringList{"/ali/resolve", "/cloudflare/dns-query", "/google/resolve"} << configtext::allFailed;
        // Here the file arrives whole and the endless read comes one step later, at its host, so
        // the failure is noHosts and not allFailed.
        QTest::newRow("the probe of the only host")
            << QStringList{"{o}/slow.json"} << QJsonArray{configFile("/slow.json", "slow", {"{o}/vh/slow/api/v1"})}
            << QStringList{"/vh/slow/api/v1/guest/comm/config"} << configtext::noHosts;
    }
    void tricklingReadIsCut()
    {
        QFETCH(QStringList, sources);
        QFETCH(QJsonArray, scripts);
        QFETCH(QStringList, endless);
        QFETCH(QString, failure);
        panelSettings().configSources = expand(sources);
        for (const QString &path : endless)
            scripts.append(StandinProcess::tricklingForever(path));
        // The row's own scripts and the endless ones go out in one request, before the fetch
        // starts.
        m_standin.script(scripts);

        // Set up before the service exists, so the watched clock is in place when its first time
        // limits start.
        testsupport::WatchedTimeScope time;
        ApiService api(std::make_shared<MemoryCredentialStore>());
        ConfigService service(&api);
        // Started in the background because waitFor() would block here while the clock has to be
        // moved by this test.
        const auto pending = startTask(service.fetchConfig());
        // Every endless read has begun, and nothing else is left to wait for.
        for (const QString &path : endless) QTRY_COMPARE(m_standin.log(path).size(), 1);
        // The deadline is in milliseconds and the clock moves in seconds.
        const int limit = int(ConfigService::deadlineMs / 1000);
        const int seconds = testsupport::moveWhileTrickling(time.source, [&] { return pending->done(); },
                                                            ConfigService::receiveTimeoutMs, limit);
        QVERIFY2(seconds <= limit, "still reading past the deadline");
        // Reaching the deadline and delivering the result are separate steps, so the event loop
        // gets time to finish the task before its value is read.
        QTRY_VERIFY(pending->done());
        QCOMPARE(pending->value->message, failure);
        // Cut by its own bound, not by anything before it.
        QCOMPARE(seconds, limit);
    }

    void disposeStopsEverything()
    {
        // Nothing sent is checked on a stand-in no earlier case has talked
        // to: a lookup that lost an earlier race may still be on its way.
        StandinProcess quiet;
        QVERIFY(quiet.start());
        // Takes the global settings away from the shared process; init() points them back before
        // the next case.
        quiet.pointSettingsHere();
        ApiService api(std::make_shared<MemoryCredentialStore>());
        ConfigService service(&api);
        QStringList lines;
        commonPrint().setPrinter([&](const QString &line) { lines << line; });
        // Called twice to show that a repeat does nothing more: the message about the clean-up
        // must appear once.
        service.dispose();
        service.dispose();
        // The printer holds a reference to the local lines, so it has to be removed before they go
        // out of scope.
        commonPrint().setPrinter(nullptr);
        QCOMPARE(lines.filter(QStringLiteral("ConfigService 资源已清理，所有请求已取消")).size(), 1);
        // A disposed service can still be called. Each entry point reports its ordinary failure,
        // and the empty log below shows that no request was sent for it.
        QCOMPARE(QCoro::waitFor(service.fetchConfig()).message, configtext::allFailed);
        QCOMPARE(QCoro::waitFor(service.findAvailableHost()), std::nullopt);
        QVERIFY(!QCoro::waitFor(service.checkAvailability()));
        QCOMPARE(quiet.log().size(), 0);
    }

    void initAppWarnsWithoutConfiguration()
    {
        panelSettings().configSources = {m_standin.url("/missing.json")};
        ApiService api(std::make_shared<MemoryCredentialStore>());
        ConfigService service(&api);
        QStringList lines;
        commonPrint().setPrinter([&](const QString &line) { lines << line; });
        // The call has to return although no configuration can be had; the failure shows as one
        // warning line and in the error type.
        QCoro::waitFor(InitService::initApp(&service));
        commonPrint().setPrinter(nullptr);
        QCOMPARE(lines.filter(QStringLiteral("警告: 无法获取有效的API配置")).size(), 1);
        QCOMPARE(service.lastErrorType(), configtext::configError);
    }
};

// The test class is declared in this source file, so the moc output with its meta-object code is
// included at the end.
DOVRIN_TEST_CORE_MAIN(TestConfigService)
#include "tst_config_service.moc"
