/*
 * Checks how a profile and the user's settings become the configuration for the core, and how that
 * is written to disk. The merge tests start from baseInputs(), change an input or two, call
 * mergeRealConfig() and look at the sections of the map it returns; the golden test compares the
 * whole YAML text. The script tests pass a map through evaluateScript() or handleEvaluate() under
 * a time limit in milliseconds. Qt Test runs the slots in the order they are declared, and
 * scriptEngineLoadsOnFirstScript() must stay ahead of the other script tests, because it expects
 * an engine that is not loaded yet.
 */
#include "common/config_scrambler.h"
#include "common/on_demand.h"
#include "common/real_config.h"
#include "support/test_support.h"

#include <QJsonDocument>
#include <QTemporaryDir>

#include <sys/resource.h>

namespace {
// The fixture is JSON, converted to a YAML map whose rules are normalised in place before any
// merge sees them. A missing fixture aborts the whole run, since no test that uses it could mean
// anything.
yaml::Map loadProfile()
{
    QFile f(testsupport::sourceDir() + QStringLiteral("/tests/common/fixtures/real_config/profile.json"));
    if (!f.open(QIODevice::ReadOnly)) qFatal("fixture missing");
    yaml::Map map = yaml::Node::fromJson(QJsonDocument::fromJson(f.readAll()).object()).toMap();
    normalizeProfileRules(map);
    return map;
}

RealConfigInputs baseInputs()
{
    RealConfigInputs in;
    in.profile = loadProfile();
    in.profileId = QStringLiteral("data");
    in.userAgent = QStringLiteral("Pellam/v1.0.0 clash-verge Platform/linux");
    in.profilesPath = QStringLiteral("/support/profiles");
    // The three host values cover the cases of the split: several addresses, a single one, and
    // nothing but separators. hostsProvidersAndSniffer() relies on them.
    in.patch.hosts.insert(QStringLiteral("two.example"), QStringLiteral("1.1.1.1, 2.2.2.2"));
    in.patch.hosts.insert(QStringLiteral("one.example"), QStringLiteral("3.3.3.3"));
    in.patch.hosts.insert(QStringLiteral("odd.example"), QStringLiteral(" ;, "));
    return in;
}

// For its scope the process may map only `bytes` more, as on a machine
// short of memory: an allocation past that fails.
class ScriptMemoryHeadroom {
public:
    // RLIMIT_DATA is an absolute limit on the process, so the room wanted is added to what is
    // already mapped. With VmData at 150000 kB and 200 MiB asked for, the limit becomes 153600000
    // + 209715200 = 363315200 bytes.
    explicit ScriptMemoryHeadroom(qint64 bytes)
    {
        getrlimit(RLIMIT_DATA, &m_saved);
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly)) qFatal("no /proc/self/status");
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (!line.startsWith("VmData:")) continue;
            // The line reads like "VmData:  150000 kB": the 7 characters of the label are cut, the
            // first word is the number, and the kernel's kB are units of 1024 bytes.
            const qint64 mapped = line.mid(7).trimmed().split(' ').first().toLongLong() * 1024;
            rlimit limited = m_saved;
            // The limit is only ever lowered: a stricter one inherited from the environment stays
            // in force.
            if (m_saved.rlim_cur == RLIM_INFINITY || rlim_t(mapped + bytes) < m_saved.rlim_cur)
                limited.rlim_cur = rlim_t(mapped + bytes);
            setrlimit(RLIMIT_DATA, &limited);
        }
    }
    // Only the soft limit was changed, so an ordinary process may raise it back to the saved
    // value.
    ~ScriptMemoryHeadroom() { setrlimit(RLIMIT_DATA, &m_saved); }

private:
    rlimit m_saved{};
};

QStringList texts(const yaml::Node &node)
{
    QStringList out;
    for (const yaml::Node &n : node.toList()) out.append(n.toString());
    return out;
}
} // namespace

class TestRealConfig : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The whole document, key order included, for a profile with added rules.
    void goldenDocument()
    {
        RealConfigInputs in = baseInputs();
        in.addedRules = {Rule::create(QStringLiteral("DOMAIN-KEYWORD,foo,MATCH")),
                         Rule::create(QStringLiteral("DOMAIN,bar.example,DIRECT"))};
        const QString yaml = yaml::encode(mergeRealConfig(in));
        QFile expected(testsupport::sourceDir() + QStringLiteral("/tests/common/fixtures/real_config/expected.yaml"));
        // The golden file is written only when it is absent and the variable is set, so an
        // existing one is not overwritten: delete it first to make a new one. The writing run is
        // skipped, not passed, because nothing was compared. Without the variable, a missing file
        // fails at the open below.
        if (!expected.exists() && qEnvironmentVariableIsSet("DOVRIN_WRITE_GOLDEN")) {
            QVERIFY(expected.open(QIODevice::WriteOnly));
            expected.write(yaml.toUtf8());
            QSKIP("golden file written");
        }
        QVERIFY(expected.open(QIODevice::ReadOnly));
        QCOMPARE(yaml, QString::fromUtf8(expected.readAll()));
    }

    void addedMatchRuleTakesTheProfilesFinalTarget_data()
    {
        QTest::addColumn<QStringList>("profileRules");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("profile ends in MATCH")
            << QStringList{"GEOIP,CN,DIRECT", "MATCH,Proxy"}
            << QStringList{"DOMAIN-KEYWORD,foo,Proxy", "GEOIP,CN,DIRECT", "MATCH,Proxy"};
        QTest::newRow("no MATCH in profile")
            << QStringList{"GEOIP,CN,DIRECT"} << QStringList{"DOMAIN-KEYWORD,foo,MATCH", "GEOIP,CN,DIRECT"};
    }
    // Added rules go ahead of the profile's own. A target of MATCH in an added rule stands for the
    // target of the profile's MATCH rule: with "MATCH,Proxy" there, "DOMAIN-KEYWORD,foo,MATCH"
    // becomes "DOMAIN-KEYWORD,foo,Proxy". With no such rule it stays as written.
    void addedMatchRuleTakesTheProfilesFinalTarget()
    {
        QFETCH(QStringList, profileRules);
        QFETCH(QStringList, expected);
        RealConfigInputs in = baseInputs();
        yaml::List rules;
        for (const QString &r : profileRules) rules.append(r);
        in.profile.set(QStringLiteral("rules"), rules);
        in.addedRules = {Rule::create(QStringLiteral("DOMAIN-KEYWORD,foo,MATCH"))};
        const yaml::Map out = mergeRealConfig(in);
        QCOMPARE(texts(out.value(QStringLiteral("rules"))), expected);
        // The rules come last in the document, although the profile had the key before the merge
        // added others.
        QCOMPARE(out.keys().last(), QStringLiteral("rules"));
    }

    void dnsReplacement_data()
    {
        QTest::addColumn<QJsonValue>("profileEnable");
        QTest::addColumn<bool>("overrideDns");
        QTest::addColumn<bool>("appendSystemDns");
        QTest::addColumn<bool>("replaced");
        QTest::addColumn<bool>("hasSystem");
        QTest::newRow("enabled profile kept") << QJsonValue(true) << false << false << false << false;
        // Only a boolean true counts as enabled. The text "true" gets the section replaced, and
        // the system resolver appears although appending is off.
        QTest::newRow("text true is not enabled") << QJsonValue(QStringLiteral("true")) << false << false << true << true;
        QTest::newRow("override on an enabled profile") << QJsonValue(true) << true << false << true << false;
        QTest::newRow("append system") << QJsonValue(true) << false << true << false << true;
    }
    void dnsReplacement()
    {
        QFETCH(QJsonValue, profileEnable);
        QFETCH(bool, overrideDns);
        QFETCH(bool, appendSystemDns);
        QFETCH(bool, replaced);
        QFETCH(bool, hasSystem);
        RealConfigInputs in = baseInputs();
        yaml::Map dns;
        dns.set(QStringLiteral("enable"), yaml::Node::fromJson(profileEnable));
        // A replaced section is recognised by this address being gone, so it must not be among the
        // default name servers of the user's DNS settings.
        dns.set(QStringLiteral("nameserver"), yaml::List{yaml::Node(QStringLiteral("223.5.5.5"))});
        in.profile.set(QStringLiteral("dns"), dns);
        in.overrideDns = overrideDns;
        in.appendSystemDns = appendSystemDns;
        const yaml::Map out = mergeRealConfig(in).value(QStringLiteral("dns")).toMap();
        const QStringList nameservers = texts(out.value(QStringLiteral("nameserver")));
        QCOMPARE(!nameservers.contains(QStringLiteral("223.5.5.5")), replaced);
        QCOMPARE(nameservers.contains(QStringLiteral("system://")), hasSystem);
        // Whichever path adds the system resolver, it may be listed once at most.
        QCOMPARE(nameservers.count(QStringLiteral("system://")) <= 1, true);
    }

    // The core applies the policy's first matching entry: the written
    // section keeps the user's order.
    void nameserverPolicyKeepsItsOrder()
    {
        RealConfigInputs in = baseInputs();
        in.overrideDns = true;
        // The keys are deliberately out of order: a sorted map would give "+.a.example",
        // "geosite:cn", "z.example" and fail. The value with a semicolon must come out as a list
        // of two.
        const OrderedStringMap policy{{"z.example", "1.1.1.1"}, {"+.a.example", "10.0.0.1;10.0.0.2"}, {"geosite:cn", "https://doh.example/dns-query"}};
        in.patch = in.patch.withDns(&Dns::nameserverPolicy, policy);
        const yaml::Map written = mergeRealConfig(in).value(QStringLiteral("dns")).toMap().value(QStringLiteral("nameserver-policy")).toMap();
        QCOMPARE(written.keys(), policy.keys());
        QCOMPARE(texts(written.value(QStringLiteral("+.a.example"))), (QStringList{"10.0.0.1", "10.0.0.2"}));
    }

    void hostsProvidersAndSniffer()
    {
        const yaml::Map out = mergeRealConfig(baseInputs());
        const yaml::Map hosts = out.value(QStringLiteral("hosts")).toMap();
        QCOMPARE(texts(hosts.value(QStringLiteral("two.example"))), (QStringList{"1.1.1.1", "2.2.2.2"}));
        QCOMPARE(hosts.value(QStringLiteral("one.example")).toString(), QStringLiteral("3.3.3.3"));
        // Splitting this value leaves no address, so the original text is kept rather than an
        // empty list.
        QCOMPARE(hosts.value(QStringLiteral("odd.example")).toString(), QStringLiteral(" ;, "));
        // This host is not set in baseInputs(): the user's hosts are merged with those already
        // there, not put in their place.
        QCOMPARE(hosts.value(QStringLiteral("keep.example")).toString(), QStringLiteral("10.0.0.9"));

        const yaml::Map providers = out.value(QStringLiteral("proxy-providers")).toMap();
        // The file name is the MD5 of the provider's URL, in a folder named after the profile id.
        // The same URL therefore gives the same file on every merge, and two profiles do not share
        // one.
        QCOMPARE(providers.value(QStringLiteral("remote")).toMap().value(QStringLiteral("path")).toString(),
                 QStringLiteral("/support/profiles/providers/data/proxies/") +
                     QString::fromLatin1(QCryptographicHash::hash("https://sub.example/p.yaml", QCryptographicHash::Md5).toHex()));
        QCOMPARE(providers.value(QStringLiteral("local")).toMap().value(QStringLiteral("path")).toString(),
                 QStringLiteral("./local.yaml"));
        QVERIFY(out.value(QStringLiteral("rule-providers")).toMap().value(QStringLiteral("ads")).toMap()
                    .value(QStringLiteral("path")).toString().contains(QStringLiteral("/data/rules/")));

        const yaml::Map sniff = out.value(QStringLiteral("sniffer")).toMap().value(QStringLiteral("sniff")).toMap();
        QCOMPARE(texts(sniff.value(QStringLiteral("HTTP")).toMap().value(QStringLiteral("ports"))),
                 (QStringList{"80", "8080-8880"}));
        QCOMPARE(out.value(QStringLiteral("profile")).toMap().value(QStringLiteral("store-selected")), yaml::Node(false));
        QVERIFY(!out.contains(QStringLiteral("rule")));
    }

    // The JavaScript engine is a module loaded by the first script: not
    // before (it would weigh on every start-up), and once only.
    void scriptEngineLoadsOnFirstScript()
    {
        // The kernel's list of mapped files shows whether the library is really in the process,
        // independently of what isLoaded() reports.
        const auto mapped = [] {
            QFile maps(QStringLiteral("/proc/self/maps"));
            return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6Qml.so");
        };
        QVERIFY(!ondemand::isLoaded(QStringLiteral("script")));
        QVERIFY(!mapped());
        const Result<yaml::Map> result =
            evaluateScript(QStringLiteral("function main(c) { return c; }"), yaml::Map(), 300);
        QVERIFY2(result.isSuccess(), qPrintable(result.message));
        QVERIFY(ondemand::isLoaded(QStringLiteral("script")));
        QVERIFY(mapped());
        QString error;
        // A failed lookup must return null and also fill in the error text.
        QVERIFY(!ondemand::resolve(QStringLiteral("no-such-module"), "entry", &error));
        QVERIFY(!error.isEmpty());
    }

    void overrideScripts_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("error"); // empty: success
        QTest::newRow("identity") << "function main(config) { return config; }" << "";
        // A promise is not waited for: even one already resolved with a good configuration is
        // refused.
        QTest::newRow("promise result") << "function main(config) { config.mode = 'global'; return Promise.resolve(config); }" << "must return an object";
        QTest::newRow("endless loop is stopped") << "function main(c) { while (true) {} }" << "ran longer";
        // Reading the result runs script code too: a getter is under the same limit.
        QTest::newRow("getter that never returns is stopped")
            << "function main(c) { Object.defineProperty(c, 'mode', { enumerable: true, get: function () { while (true) {} } }); return c; }"
            << "ran longer";
        QTest::newRow("number result") << "function main(c) { return 1; }" << "must return an object";
        QTest::newRow("list result") << "function main(c) { return [c]; }" << "must return an object";
        QTest::newRow("syntax error") << "function main(c) { return c" << "SyntaxError";
        QTest::newRow("no main") << "var x = 1;" << "no main";
        QTest::newRow("throws") << "function main(c) { throw new Error('bad profile'); }" << "bad profile";
        // Each typeof gives "undefined" when the name does not exist, so the three joined make the
        // text compared in overrideScripts(). Any host object within reach would change it.
        QTest::newRow("no host objects") << "function main(c) { c.t = typeof Qt + typeof require + typeof XMLHttpRequest; return c; }" << "";
    }
    void overrideScripts()
    {
        QFETCH(QString, script);
        QFETCH(QString, error);
        yaml::Map config;
        config.set(QStringLiteral("mode"), QStringLiteral("rule"));
        config.set(QStringLiteral("port"), 7890);
        const Result<yaml::Map> result = QCoro::waitFor(handleEvaluate(script, config, 300));
        if (!error.isEmpty()) {
            QVERIFY2(result.isError(), qPrintable(result.message));
            QVERIFY2(result.message.contains(error), qPrintable(result.message));
            return;
        }
        QVERIFY2(result.isSuccess(), qPrintable(result.message));
        const yaml::Map out = *result.data;
        // The proxy-providers key is in neither the input nor the scripts. It must come third even
        // when the script adds "t", so it has to be present before the script runs.
        QCOMPARE(out.keys().mid(0, 3), (QStringList{"mode", "port", "proxy-providers"}));
        // JavaScript has a single number type, so the port must still equal the integer node it
        // went in as.
        QCOMPARE(out.value(QStringLiteral("port")), yaml::Node(7890));
        if (script.contains(QLatin1String("typeof")))
            QCOMPARE(out.value(QStringLiteral("t")).toString(), QStringLiteral("undefinedundefinedundefined"));
    }

    // A result is read within a size far above any configuration's: a list
    // that only claims a huge length, one text held many times over, a
    // text the engine holds in two pieces (measured before it is joined),
    // or one long key in many objects is refused rather than filling the
    // memory, which is short here: the script's own texts fit, a copy of
    // the joined text would not. The time limit only says when the test
    // has certainly failed.
    void scriptResultWithinBounds_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("error");
        // The array stores no elements, so the script costs almost nothing. The reader has to
        // refuse the claimed length instead of walking through it.
        QTest::newRow("list claiming 2^32 - 1 elements")
            << "function main(c) { var a = []; a.length = 4294967295; c.rules = a; return c; }" << "values";
        // The engine holds 2^24 characters once, but reading the list would copy them five times:
        // 83886080 characters.
        QTest::newRow("one text held many times")
            << "function main(c) { var s = 'x'.repeat(1 << 24); c.rules = [s, s, s, s, s]; return c; }"
            << "characters of text";
        // The pieces have 33554440 and 33554439 characters, 67108879 together, just past 2^26.
        QTest::newRow("a text built by concatenation")
            << "function main(c) { var s = 'x'.repeat((1 << 25) + 8); c.rules = [s + s.substring(1)]; return c; }"
            << "characters of text";
        // Keys count as text like values do: one key of 2^24 characters in five objects comes to
        // 83886080 once read.
        QTest::newRow("one long key in many objects")
            << "function main(c) { var k = 'k'.repeat(1 << 24); var l = [];"
               " for (var i = 0; i < 5; i++) { var o = {}; o[k] = i; l.push(o); } c.rules = l; return c; }"
            << "characters of text";
        // The bounds must leave real rule lists alone: 100000 entries of 12 characters are 1200000
        // characters.
        QTest::newRow("a long list that fits")
            << "function main(c) { var a = []; for (var i = 0; i < 100000; i++) a.push('MATCH,DIRECT'); c.rules = a; return c; }"
            << "";
    }
    void scriptResultWithinBounds()
    {
        QFETCH(QString, script);
        QFETCH(QString, error);
        // The engine loaded before the memory is short.
        QVERIFY(evaluateScript(QStringLiteral("function main(c) { return c; }"), yaml::Map(), 300).isSuccess());
        // Declared outside the block so that it outlives the limit: the checks and their messages
        // then run with normal memory.
        Result<yaml::Map> result = Result<yaml::Map>::error(QString());
        {
            ScriptMemoryHeadroom headroom(200 * 1024 * 1024);
            result = evaluateScript(script, yaml::Map(), int(testsupport::kWaitLimitMs));
        }
        if (error.isEmpty()) {
            QVERIFY2(result.isSuccess(), qPrintable(result.message));
            QCOMPARE(result.data->value(QStringLiteral("rules")).toList().size(), 100000);
            return;
        }
        QVERIFY(result.isError());
        QVERIFY2(result.message.contains(error), qPrintable(result.message));
    }

    void writesScrambledFileAndReportsFailures()
    {
        QTemporaryDir dir;
        yaml::Map config;
        config.set(QStringLiteral("mode"), QStringLiteral("rule"));
        const QString path = dir.filePath(QStringLiteral("nested/config.yaml"));
        // An empty string means success. The "nested" folder does not exist yet, so the writer has
        // to create it.
        QCOMPARE(QCoro::waitFor(writeRealConfigAsync(path, config)), QString());
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(decryptConfig(QString::fromUtf8(f.readAll())), std::optional(yaml::encode(config)));
        // A folder in the file's place: a failure, never reported as success.
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("blocked/config.yaml"))));
        QVERIFY(!writeRealConfig(dir.filePath(QStringLiteral("blocked/config.yaml")), config).isEmpty());
    }
};

DOVRIN_TEST_CORE_MAIN(TestRealConfig)
#include "tst_real_config.moc"
