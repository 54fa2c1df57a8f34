// The controller's operations against the stand-in core.
#include <QTcpServer>

#include <sys/stat.h>

#include "common/config_scrambler.h"
#include "core/core_controller.h"
#include "core/core_test_helpers.h"
#include "support/test_support.h"

namespace {

// The path is built from the source directory, so the fixture is found whatever directory the test
// is started in.
QByteArray profileFixture()
{
    QFile file(testsupport::sourceDir() + QStringLiteral("/tests/core/fixtures/profile.yaml"));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}
// Filled during static initialisation, before main and any application object exist, so
// profileFixture can use only what works without one.
const QByteArray kProfile = profileFixture();

// The configuration file as the application writes it.
QByteArray scramble(const QByteArray &text)
{
    return encryptConfig(QString::fromUtf8(text)).toUtf8();
}

// Packs a command as JSON without line breaks, the text that script sends as the argument of a
// message call.
QByteArray control(const QJsonObject &command)
{
    return QJsonDocument(command).toJson(QJsonDocument::Compact);
}

} // namespace

// Every case gets a fresh sandbox and clock from init but starts the core itself through
// connected(), so it can first put files where the core will find them.
class TestCoreController : public QObject {
    Q_OBJECT

    std::unique_ptr<BridgeSandbox> m_box;
    // Time limits in the service run on this clock: a call left unanswered ends when a case
    // advances it, not after a real wait.
    std::unique_ptr<ManualTimeScope> m_time;
    std::unique_ptr<CoreService> m_service;
    std::unique_ptr<CoreController> m_controller;

    // Starts a new service with a controller on top and returns once the core is up. The reference
    // stays valid until cleanup or another call, which would replace both objects. Files that must
    // exist before the core starts have to be written before this.
    CoreController &connected()
    {
        m_service = std::make_unique<CoreService>();
        m_controller = std::make_unique<CoreController>(*m_service);
        auto started = track(m_controller->preload());
        // The wait comes first because the result can be read only once it is there; a non-empty
        // text is then a start failure. qFatal ends the run, since QVERIFY cannot return from a
        // function that has a result.
        if (!QTest::qWaitFor([&] { return started->has_value(); }, 60000) || !(*started)->isEmpty())
            qFatal("the stand-in did not start");
        return *m_controller;
    }

    // Runs the event loop until the task has finished and hands over its result. Use it for calls
    // that get an answer: the manual clock stands still meanwhile, so a silenced call would run
    // into the limit and abort. Such calls go through track and an advance of the clock instead.
    template <class T>
    T await(QCoro::Task<T> &&task)
    {
        auto r = track(std::move(task));
        if (!QTest::qWaitFor([&] { return r->has_value(); }, testsupport::kWaitLimitMs)) qFatal("no result");
        return std::move(**r);
    }

    // Commands travel over the same service as the controller's own calls, so one awaited here is
    // in force for the calls made after it. A failed check leaves only this helper; the case is
    // marked as failed but goes on.
    void script(const QJsonObject &command)
    {
        // The answer may be absent as well as wrong, hence the test of r before its data is read.
        auto r = await(m_service->invoke(ActionMethod::message, QString::fromUtf8(control(command)), testsupport::kWaitLimitMs));
        QVERIFY(r && r->data.toString() == QLatin1String("ok"));
    }

    // A call the stand-in answers after every call sent before it.
    void fence() { script({{"cmd", "fence"}}); }

    // Initialised, with the profile loaded as the current configuration.
    void loadProfile(const QByteArray &configFile)
    {
        // The configuration file has to be in place before setupConfig, whose empty text means
        // success. The choice of p2 for Out made here is what groupsOfLoadedProfile later finds as
        // the group's current member.
        QVERIFY(await(m_controller->init(0)));
        m_box->writeFile(QStringLiteral("home/config.yaml"), configFile);
        QCOMPARE(await(m_controller->setupConfig(SetupParams{{{"Out", "p2"}}, "https://default.example/204"})),
                 QString());
    }

private Q_SLOTS:
    // Qt Test calls this before every case and again for every data row, so rows share no files,
    // clock or core.
    void init()
    {
        m_box = std::make_unique<BridgeSandbox>();
        m_time = std::make_unique<ManualTimeScope>();
    }
    // Runs after failed cases too. The controller was built on a reference to the service and must
    // go before it; the clock and the sandbox outlast both, because the service may still use them
    // while it shuts down.
    void cleanup()
    {
        m_controller.reset();
        m_service.reset();
        m_time.reset();
        m_box.reset();
    }

    // The first start makes the home directory and ships no geo data: the
    // core fetches each file when it needs it; files there stay as they are.
    void initMakesTheHomeAndCopiesNothing_data()
    {
        // Names of files put in the home directory before the core starts; the same names, and no
        // others, are expected there afterwards.
        QTest::addColumn<QStringList>("present");
        QTest::newRow("fresh home") << QStringList{};
        QTest::newRow("the user's own geo data") << QStringList{"GEOIP.metadb", "ASN.mmdb"};
    }
    void initMakesTheHomeAndCopiesNothing()
    {
        QFETCH(QStringList, present);
        for (const QString &name : present) m_box->writeFile("home/" + name, "user's own");
        CoreController &controller = connected();
        QVERIFY(await(controller.init(0)));
        QVERIFY(await(controller.isInit()));
        // The directory is listed by name, so the expectation needs the same order: GEOIP.metadb,
        // ASN.mmdb becomes ASN.mmdb, GEOIP.metadb.
        QStringList expected = present;
        expected.sort();
        // Comparing the whole listing also catches an extra file, which looking up the expected
        // names one by one would miss.
        QCOMPARE(QDir(m_box->home()).entryList(QDir::Files, QDir::Name), expected);
        for (const QString &name : present) {
            QFile file(m_box->home() + "/" + name);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(name));
            QCOMPARE(file.readAll(), QByteArray("user's own"));
        }
        QVERIFY(m_box->fatals.isEmpty());
    }

    void homeThatCannotBeMadeIsFatal()
    {
        // A plain file holding the name keeps the directory from being created, even for root,
        // whom missing permissions would not stop.
        m_box->writeFile(QStringLiteral("home"), "a file where the directory should be");
        CoreController &controller = connected();
        QVERIFY(!await(controller.init(0)));
        QCOMPARE(m_box->fatals.size(), 1);
        QVERIFY(!await(controller.isInit()));
    }

    void getConfigReadsProfile_data()
    {
        QTest::addColumn<bool>("scrambled");
        QTest::newRow("plain") << false;
        QTest::newRow("scrambled") << true;
    }
    void getConfigReadsProfile()
    {
        QFETCH(bool, scrambled);
        // Both rows hold the same profile and share the checks below, so the scrambled form has to
        // read exactly like the plain one.
        m_box->writeFile(QStringLiteral("home/profiles/data.yaml"), scrambled ? scramble(kProfile) : kProfile);
        CoreController &controller = connected();
        const Result<QJsonObject> config = await(controller.getConfig(QStringLiteral("data")));
        QVERIFY2(config.isSuccess(), qPrintable(config.message));
        QCOMPARE(config.data->value("mixed-port").toInt(), 7890);
        // The core hands the profile's rules back under the key "rule"; code reading the result
        // must not look for "rules".
        QCOMPARE(config.data->value("rule").toArray(), (QJsonArray{"MATCH,Out"}));
        QVERIFY(!config.data->contains("rules"));
    }

    void getConfigErrorAnswerKeepsItsText()
    {
        CoreController &controller = connected();
        const Result<QJsonObject> missing = await(controller.getConfig(QStringLiteral("nope")));
        QVERIFY(missing.isError());
        QVERIFY(missing.message.contains(QLatin1String("nope.yaml")));
        // The scripted text has to come through unchanged, with no prefix or wrapping. No profile
        // named data exists here either, so a message about the missing file would show that the
        // script was not applied.
        script({{"cmd", "fail"}, {"method", "getConfig"}, {"data", "exactly this"}});
        QCOMPARE(await(controller.getConfig(QStringLiteral("data"))).message, QStringLiteral("exactly this"));
    }

    void validationLeavesNoFileBehind_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");
        QTest::newRow("valid profile") << kProfile << true;
        QTest::newRow("no proxies") << QByteArray("mode: rule\n") << false;
        QTest::newRow("not YAML") << QByteArray("proxies: [unclosed\n") << false;
    }
    void validationLeavesNoFileBehind()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, valid);
        CoreController &controller = connected();
        const QString answer = await(controller.validateConfigFormBytes(bytes));
        // An empty answer stands for a valid document, any other text for the reason it was turned
        // down.
        QCOMPARE(answer.isEmpty(), valid);
        // Holds whether the folder is empty or was never made, since listing a missing directory
        // gives an empty list.
        QCOMPARE(QDir(m_box->home() + "/temp").entryList(QDir::Files), QStringList());
    }

    // The document under check holds the proxies' passwords: the file
    // handed to the core is the owner's alone, whatever the umask.
    void validationFileIsTheOwnersAlone()
    {
        CoreController &controller = connected();
        // Without an answer the call stays pending, which keeps the file on disk long enough to
        // look at its permissions.
        script({{"cmd", "silence"}, {"methods", QJsonArray{"validateConfig"}}});
        // Under 022 a file created with the usual 0666 would become 0644, readable by group and
        // others, so the check below can tell a deliberate restriction from a strict umask. The
        // old mask comes back once the file is written.
        const mode_t umask = ::umask(022);
        const int before = m_service->pendingCount();
        auto answer = track(controller.validateConfigFormBytes(kProfile));
        // Written before the call goes out.
        QTRY_COMPARE(m_service->pendingCount(), before + 1);
        ::umask(umask);
        const QFileInfoList files = QDir(m_box->home() + "/temp").entryInfoList(QDir::Files);
        QCOMPARE(files.size(), 1);
        QCOMPARE(files.first().permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                 QFile::Permissions());
        QVERIFY(files.first().permissions().testFlag(QFile::ReadOwner));
        // Runs the silenced call into its time limit, so the task ends while the controller it
        // uses still exists.
        m_time->source.advance(CoreHandlerInterface::kDefaultTimeLimitMs);
        QTRY_VERIFY(answer->has_value());
    }

    void setupCallbackRunsBeforeAnswerEvenWithoutOne()
    {
        CoreController &controller = connected();
        script({{"cmd", "silence"}, {"methods", QJsonArray{"setupConfig"}}});
        bool called = false;
        // Answered calls stay in the table until the clock passes their
        // clean-up: count from here.
        const int before = m_service->pendingCount();
        // The callback has run by the time the call first gives up control, which is why called is
        // checked without turning the event loop.
        auto r = track(controller.setupConfig(SetupParams{}, [&] { called = true; }));
        QVERIFY(called);
        // The selections are encoded in a worker before the call goes out:
        // its time limit runs only once it is sent.
        QTRY_COMPARE(m_service->pendingCount(), before + 1);
        // Once the fence is answered, the core has dealt with setupConfig too, so the missing
        // result is real silence and not a slow answer.
        fence();
        QVERIFY(!r->has_value());
        m_time->source.advance(CoreHandlerInterface::kDefaultTimeLimitMs);
        QVERIFY(r->has_value());
        QCOMPARE(**r, kCoreNoAnswer);
    }

    void trafficAndProviders()
    {
        CoreController &controller = connected();
        // Before the listener starts, the sample is a successful answer of zeros, which is
        // different from no answer and from an error.
        QCOMPARE(await(controller.getTraffic(true)).data, Traffic{});
        QVERIFY(await(controller.startListener()));
        const Traffic now = *await(controller.getTraffic(true)).data;
        QVERIFY(now.up > 0 && now.down > 0);
        QCOMPARE(*await(controller.getTotalTraffic(true)).data, now);

        QCOMPARE(await(controller.getExternalProviders()), Result<QList<ExternalProvider>>::success({}));
        // An unknown name is a success holding nothing, so callers must check the inner optional
        // as well as the result.
        QCOMPARE(await(controller.getExternalProvider(QStringLiteral("nobody"))),
                 Result<std::optional<ExternalProvider>>::success(std::nullopt));

        // Text that does not parse has to end as an error and must not pass for a sample of zeros.
        script({{"cmd", "wrong"}, {"method", "getTraffic"}, {"data", "{not json"}});
        QVERIFY(await(controller.getTraffic(true)).isError());
    }

    // A traffic call or a listener start the core never answers is told
    // apart from an answer: not a zero sample, not a listener that could
    // not open its port.
    void unansweredCallsAreNoAnswer_data()
    {
        QTest::addColumn<QString>("method");
        QTest::newRow("getTraffic") << "getTraffic";
        QTest::newRow("getTotalTraffic") << "getTotalTraffic";
        QTest::newRow("startListener") << "startListener";
    }
    void unansweredCallsAreNoAnswer()
    {
        QFETCH(QString, method);
        CoreController &controller = connected();
        script({{"cmd", "silence"}, {"methods", QJsonArray{method}}});
        // The calls return different types, so each branch wraps its tracked result in these two
        // functions and the steps below serve every row. The lambdas hold r by value, which keeps
        // the result alive after the branch ends.
        std::function<bool()> ended;
        std::function<void()> check;
        if (method == QLatin1String("startListener")) {
            auto r = track(controller.startListenerAnswer());
            ended = [r] { return r->has_value(); };
            // A check that fails in here leaves only the lambda, so check() has to stay the last
            // step of the case.
            check = [r] { QVERIFY(!r->value().has_value()); };
        } else {
            auto r = track(method == QLatin1String("getTraffic") ? controller.getTraffic(true)
                                                                  : controller.getTotalTraffic(true));
            ended = [r] { return r->has_value(); };
            check = [r] {
                QVERIFY((*r)->isError());
                QCOMPARE((*r)->message, kCoreNoAnswer);
            };
        }
        fence();
        QVERIFY(!ended());
        m_time->source.advance(CoreHandlerInterface::kDefaultTimeLimitMs);
        QVERIFY(ended());
        check();
    }

    void providersOfLoadedProfile()
    {
        CoreController &controller = connected();
        // The section is appended as text and therefore starts at the left margin, as a top-level
        // key following the profile's last line.
        loadProfile(kProfile + "proxy-providers:\n  sub: {type: http, url: \"https://sub.example\", path: ./sub.yaml}\n");
        const auto all = await(controller.getExternalProviders());
        QVERIFY2(all.isSuccess(), qPrintable(all.message));
        QCOMPARE(all.data->size(), 1);
        QCOMPARE(all.data->first().name, QStringLiteral("sub"));
        // The core reports the type in capitals although the profile says http.
        QCOMPARE(all.data->first().vehicleType, QStringLiteral("HTTP"));
        const auto one = await(controller.getExternalProvider(QStringLiteral("sub")));
        QVERIFY(one.isSuccess() && one.data->has_value());
    }

    void groupsOfLoadedProfile()
    {
        CoreController &controller = connected();
        // Loading the scrambled form shows that setupConfig reads it too, not only getConfig.
        loadProfile(scramble(kProfile));
        DelayMap delays;
        delays["https://auto.example/204"] = {{"p2", 90}, {"p1", 30}};
        // Under this address p2 takes 100 and p1 takes 200, so Auto with its 90 comes first, then
        // p2, then p1.
        delays["https://default.example/204"] = {{"p1", 200}, {"p2", 100}};
        const auto groups = await(controller.getProxiesGroups("https://default.example/204", delays,
                                                              SelectedMap{{"Out", "p2"}}, ProxiesSortType::delay));
        QVERIFY2(groups.isSuccess(), qPrintable(groups.message));
        QStringList names;
        for (const Group &g : *groups.data) names.append(g.name);
        QCOMPARE(names, (QStringList{"GLOBAL", "Out", "Auto"}));
        const Group out = *getGroup(*groups.data, "Out");
        QCOMPARE(out.type, GroupType::Selector);
        QStringList members;
        for (const Proxy &p : out.all) members.append(p.name);
        // Auto leads to p2 under Auto's own address (90); p1 and p2 by the default one.
        QCOMPARE(members, (QStringList{"Auto", "p2", "p1"}));
        QCOMPARE(out.now, std::optional<QString>("p2"));
    }

    void groupsWithoutAnswerAreEmpty()
    {
        CoreController &controller = connected();
        script({{"cmd", "silence"}, {"methods", QJsonArray{"getProxies"}}});
        auto r = track(controller.getProxiesGroups("u", {}, {}, ProxiesSortType::none));
        fence();
        QVERIFY(!r->has_value());
        m_time->source.advance(CoreHandlerInterface::kDefaultTimeLimitMs);
        QTRY_VERIFY(r->has_value());
        // No answer becomes a successful empty list here, unlike the traffic calls, which report
        // kCoreNoAnswer as an error.
        QCOMPARE(**r, Result<QList<Group>>::success({}));
    }

    void delayIsTheConnectTimeToTheServer()
    {
        QTcpServer listening;
        QVERIFY(listening.listen(QHostAddress::LocalHost));
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        // The number is noted before closing, as a closed server reports port 0. Nothing listens
        // there afterwards, so a connection to it is refused at once.
        const quint16 closedPort = closed.serverPort();
        closed.close();
        CoreController &controller = connected();
        loadProfile(QStringLiteral("proxies:\n"
                                   "  - {name: up, type: ss, server: 127.0.0.1, port: %1}\n"
                                   "  - {name: down, type: ss, server: 127.0.0.1, port: %2}\n")
                        .arg(listening.serverPort())
                        .arg(closedPort)
                        .toUtf8());
        const Delay up = *await(controller.getDelay("https://t.example", "up")).data;
        QCOMPARE(up.name, QStringLiteral("up"));
        QCOMPARE(up.url, QStringLiteral("https://t.example"));
        // A missing value and a failed one both end as -1 here, so only a measured time passes.
        QVERIFY(up.value.value_or(-1) > 0);
        // A refused connection is still an answer: the result carries data, and its value is -1.
        QCOMPARE(await(controller.getDelay("https://t.example", "down")).data->value, std::optional<int>(-1));
        // A delay from the table replaces the measured one, giving cases an exact figure to
        // compare.
        script({{"cmd", "delays"}, {"table", QJsonObject{{"up", 42}}}});
        QCOMPARE(await(controller.getDelay("https://t.example", "up")).data->value, std::optional<int>(42));
    }

    void deleteAndGeoUpdate()
    {
        CoreController &controller = connected();
        QVERIFY(await(controller.init(0)));
        const QString victim = m_box->writeFile(QStringLiteral("home/old.yaml"), "x");
        QCOMPARE(await(controller.deleteFile(victim)), QString());
        QVERIFY(!QFileInfo::exists(victim));
        m_box->writeFile(QStringLiteral("home/ASN.mmdb"), "asn");
        // An empty text is success for both deleteFile and updateGeoData. The same call fails
        // below for a file that is not in the home directory.
        QCOMPARE(await(controller.updateGeoData(UpdateGeoDataParams{"ASN", "ASN.mmdb"})), QString());
        QVERIFY(!await(controller.updateGeoData(UpdateGeoDataParams{"ASN", "missing.mmdb"})).isEmpty());
    }
};

// The class with Q_OBJECT is defined in a source file, so its moc output has to be included here,
// after the definition.
DOVRIN_TEST_CORE_MAIN(TestCoreController)
#include "tst_core_controller.moc"
