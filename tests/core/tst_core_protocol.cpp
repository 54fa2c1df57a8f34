// The wire format and the line codec, over a fake transport.
#include <QScopeGuard>
#include <QSemaphore>
#include <QThreadPool>
#include <QSignalSpy>

#include "core/core_link.h"
#include "core/core_protocol.h"
#include "core/core_service.h"
#include "core/core_test_helpers.h"
#include "support/test_support.h"

namespace {

// A transport whose incoming bytes the test pushes and whose outgoing
// bytes it reads back.
class FakeDevice : public QIODevice {
public:
    // Unbuffered keeps QIODevice from reading ahead into a buffer of its own, so pushed bytes stay
    // in m_in until the reader asks for them.
    FakeDevice() { open(QIODevice::ReadWrite | QIODevice::Unbuffered); }
    QByteArray written;
    // readyRead is emitted before push() returns, so a slot connected directly runs inside this
    // call. Cases below rely on that when they check results right after a push, without turning
    // the event loop.
    void push(const QByteArray &bytes)
    {
        m_in += bytes;
        Q_EMIT readyRead();
    }
    void endInput() { Q_EMIT readChannelFinished(); }
    qint64 bytesAvailable() const override { return m_in.size() + QIODevice::bytesAvailable(); }
    // Sequential like a socket: there is no position to seek to, and what has been read is gone
    // from m_in.
    bool isSequential() const override { return true; }
    // The lines written so far, without their line feeds.
    QList<QByteArray> lines() const
    {
        // The text after the last line feed is dropped: "a\nb\n" splits into "a", "b" and "", and
        // the empty tail goes. A request written without its line feed would be missing here too.
        // With nothing written, split() still gives one empty item, so removeLast() has something
        // to remove.
        QList<QByteArray> out = written.split('\n');
        out.removeLast();
        return out;
    }

protected:
    qint64 readData(char *data, qint64 max) override
    {
        // An empty m_in gives 0, which for a sequential device means no data at the moment; -1
        // would mean that none will come any more.
        const qint64 n = std::min<qint64>(max, m_in.size());
        memcpy(data, m_in.constData(), size_t(n));
        m_in.remove(0, n);
        return n;
    }
    qint64 writeData(const char *data, qint64 len) override
    {
        written.append(data, len);
        return len;
    }

private:
    QByteArray m_in;
};

// JSON texts in tests are written with ' for ", and \\' for an escaped ".
QByteArray q(const char *text)
{
    QByteArray out(text);
    out.replace("\\'", "\\\"");
    // Every apostrophe becomes a quote, so a text that needs a real apostrophe cannot be written
    // through this helper.
    out.replace('\'', '"');
    return out;
}

// One complete answer, line feed included, ready to push. It carries no code, which decodes as
// success. Compact JSON escapes line feeds inside strings, so whatever the data holds, the only
// raw one is the terminator.
QByteArray answerLine(const QString &method, const QString &id, const QJsonValue &data)
{
    return QJsonDocument(QJsonObject{{"method", method}, {"id", id}, {"data", data}}).toJson(QJsonDocument::Compact) +
           '\n';
}

} // namespace

// Qt Test runs each private slot as a case, once per row where a slot of the same name ending in
// _data fills a table. The cases climb in layers: encoding and decoding alone, then CoreLink
// cutting a byte stream into lines, then CoreService matching answers to calls, the last two over
// FakeDevice.
class TestCoreProtocol : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The texts are compared byte for byte, with the keys in the order method, data, id.
    // QJsonObject sorts its keys and would give data, id, method, so the encoder cannot simply
    // print such an object.
    void requestEncoding_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<QJsonValue>("data");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("no argument is null") << int(ActionMethod::getProxies) << QJsonValue()
                                             << QByteArray(q("{'method':'getProxies','data':null,'id':'i'}"));
        // The data is a string that holds JSON, not a nested object: the record's own quotes are
        // escaped once, and the receiver has to parse twice.
        QTest::newRow("record travels as escaped JSON text")
            << int(ActionMethod::changeProxy)
            << QJsonValue(QString::fromUtf8(ChangeProxyParams{"G", "P"}.toJsonText()))
            << QByteArray(q("{'method':'changeProxy','data':'{\\'group-name\\':\\'G\\',\\'proxy-name\\':\\'P\\'}','id':'i'}"));
        QTest::newRow("flag") << int(ActionMethod::getTraffic) << QJsonValue(true)
                              << QByteArray(q("{'method':'getTraffic','data':true,'id':'i'}"));
        QTest::newRow("non-ASCII written as UTF-8")
            << int(ActionMethod::getConfig) << QJsonValue(QStringLiteral("/home/é/配置.yaml"))
            << q("{'method':'getConfig','data':'/home/é/配置.yaml','id':'i'}");
    }
    void requestEncoding()
    {
        QFETCH(int, method);
        QFETCH(QJsonValue, data);
        QFETCH(QByteArray, expected);
        // The braces sit inside parentheses because the preprocessor would otherwise take their
        // commas for separators between macro arguments.
        QCOMPARE(Action({ActionMethod(method), data, QStringLiteral("i")}).toJsonText(), expected);
    }

    void parameterRecordsKeepKeyOrder()
    {
        // Only tun and externalController are set here. The other values in the expected text,
        // such as port 7890 and mode rule, are the record's defaults, so changing a default fails
        // this case just as reordering the keys does.
        UpdateParams p;
        p.tun = QJsonObject{{"enable", false}};
        p.externalController = ExternalControllerStatus::open;
        const QByteArray update =
            q("{'tun':{'enable':false},'mixed-port':7890,'allow-lan':false,'find-process-mode':'off',"
              "'mode':'rule','log-level':'error','ipv6':false,'tcp-concurrent':true,"
              "'external-controller':'127.0.0.1:9090','unified-delay':true}");
        QCOMPARE(p.toJsonText(), update);
        // The timeout of 5000 is not among the arguments below: delayRequestText() puts it in
        // itself.
        const QByteArray delay = q("{'proxy-name':'p1','timeout':5000,'test-url':'https://t/204'}");
        QCOMPARE(delayRequestText("p1", "https://t/204"), delay);
        const QByteArray init = q("{'home-dir':'/h','version':0}");
        QCOMPARE(InitParams({"/h", 0}).toJsonText(), init);
    }

    // Two ids for the same method, made back to back, must differ: several calls of one method can
    // wait at once, and the id is what tells their answers apart.
    void requestIdsDiffer()
    {
        const QString a = makeRequestId(ActionMethod::getProxies);
        const QString b = makeRequestId(ActionMethod::getProxies);
        QVERIFY(a != b);
        QVERIFY(QRegularExpression(QStringLiteral("^getProxies#\\d{16}[a-z]{8}$")).match(a).hasMatch());
    }

    // In rows marked unreadable the code and event columns are fillers, since the test returns
    // before it looks at them.
    void lineDecoding_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("event");
        QTest::newRow("missing code is success") << QByteArray(q("{'method':'getIsInit','id':'a','data':true}")) << true
                                                 << int(ResultType::success) << false;
        QTest::newRow("code -1") << QByteArray(q("{'method':'getConfig','id':'a','data':'bad','code':-1}")) << true
                                 << int(ResultType::error) << false;
        QTest::newRow("code 3 unreadable") << QByteArray(q("{'method':'getConfig','id':'a','code':3}")) << false << 0
                                           << false;
        QTest::newRow("code as text unreadable") << QByteArray(q("{'method':'getConfig','id':'a','code':'0'}"))
                                                 << false << 0 << false;
        QTest::newRow("missing method") << QByteArray(q("{'id':'a','data':true}")) << false << 0 << false;
        QTest::newRow("unknown method") << QByteArray(q("{'method':'fly','id':'a'}")) << false << 0 << false;
        QTest::newRow("surrounding blanks and CR") << QByteArray("  {\"method\":\"getIsInit\",\"id\":\"a\"}\t\r")
                                                   << true << int(ResultType::success) << false;
        // The empty id makes a line an event, whatever its method says: this one names getTraffic
        // and still counts as one.
        QTest::newRow("event with any method name")
            << QByteArray(q("{'method':'getTraffic','id':'','data':{'type':'loaded','data':'p1'}}")) << true
            << int(ResultType::success) << true;
        // An event whose type is not known makes the whole line unreadable; it is not passed on as
        // an event without a kind.
        QTest::newRow("event of unknown kind")
            << QByteArray(q("{'method':'message','id':'','data':{'type':'boom'}}")) << false << 0 << false;
        QTest::newRow("not an object") << QByteArray("[1]") << false << 0 << false;
        QTest::newRow("garbage") << QByteArray("hello") << false << 0 << false;
        // The byte c3 opens a two-byte character, but 28 is a plain "(" and cannot continue it.
        // The JSON around it is well formed, so only the encoding can get this line rejected.
        QTest::newRow("invalid UTF-8") << QByteArray("{\"method\":\"getIsInit\",\"id\":\"\xc3\x28\"}") << false << 0
                                       << false;
    }
    void lineDecoding()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, readable);
        QFETCH(int, code);
        QFETCH(bool, event);
        const DecodedLine decoded = decodeLine(line);
        QCOMPARE(std::holds_alternative<ActionResult>(decoded), readable);
        // An unreadable line holds the other alternative of the variant, and std::get would throw
        // on it.
        if (!readable) return;
        const auto &r = std::get<ActionResult>(decoded);
        QCOMPARE(int(r.code), code);
        QCOMPARE(r.isEvent(), event);
    }

    // An error's data becomes the message: a string as it is, anything else as its compact JSON
    // text, so the object {"why":1} is not lost.
    void errorAnswerBecomesErrorResult()
    {
        const QByteArray textError = q("{'method':'getConfig','id':'a','data':'bad','code':-1}");
        const QByteArray objectError = q("{'method':'getConfig','id':'a','data':{'why':1},'code':-1}");
        const QString objectText = QString::fromUtf8(q("{'why':1}"));
        const auto r = std::get<ActionResult>(decodeLine(textError));
        QCOMPARE(r.toResult(), Result<QJsonValue>::error(QStringLiteral("bad")));
        const auto obj = std::get<ActionResult>(decodeLine(objectError));
        QCOMPARE(obj.toResult().message, objectText);
    }

    // Chunks as they arrive on the socket; lines as the link reads them.
    void linkFraming_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<bool>("endInput");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<int>("dropped");
        // Two complete messages without line ends; the rows differ in how these are cut up and
        // ended. The ids column gives the results in their expected order, dropped the number of
        // lines reported as unreadable.
        const QByteArray a = q("{'method':'getIsInit','id':'a'}");
        const QByteArray b = q("{'method':'getIsInit','id':'b'}");
        QTest::newRow("split across reads") << QList<QByteArray>{a.left(7), a.mid(7), "\n"} << false
                                            << QStringList{"a"} << 0;
        QTest::newRow("two messages in one read") << QList<QByteArray>{a + "\n" + b + "\n"} << false
                                                  << QStringList{"a", "b"} << 0;
        QTest::newRow("CRLF") << QList<QByteArray>{a + "\r\n" + b + "\r\n"} << false << QStringList{"a", "b"} << 0;
        // The CR already ends the first line. The LF that opens the next read must neither produce
        // a result nor count as a dropped line.
        QTest::newRow("CR and LF in different reads") << QList<QByteArray>{a + "\r", "\n" + b + "\n"} << false
                                                      << QStringList{"a", "b"} << 0;
        // The last CR is the final byte to arrive, and the message before it is still expected:
        // the link may not hold a line back to see whether an LF follows.
        QTest::newRow("lone CR") << QList<QByteArray>{a + "\r" + b + "\r"} << false << QStringList{"a", "b"} << 0;
        // Blank lines, the one of two spaces included, are skipped silently: they are neither
        // results nor drops.
        QTest::newRow("empty lines") << QList<QByteArray>{"\n\n" + a + "\n  \n"} << false << QStringList{"a"} << 0;
        QTest::newRow("garbage between") << QList<QByteArray>{a + "\n{oops\n" + b + "\n"} << false
                                         << QStringList{"a", "b"} << 1;
        QTest::newRow("invalid UTF-8 drops only its line")
            << QList<QByteArray>{a + "\n\xff\xfe\n" + b + "\n"} << false << QStringList{"a", "b"} << 1;
        // The two bytes of "é", c3 and a9, arrive in separate reads. Decoding each read on its own
        // would spoil both halves, so text may be decoded only once the line is whole.
        QTest::newRow("multi-byte character split across reads")
            << QList<QByteArray>{QByteArray(q("{'method':'getIsInit','id':'\xc3")), QByteArray("\xa9\"}\n")}
            << false << QStringList{QStringLiteral("é")} << 0;
        QTest::newRow("EOF without newline") << QList<QByteArray>{a + "\n" + b} << true << QStringList{"a", "b"} << 0;
        // The same bytes as in the row above, but without the end of input: "b" may still grow, so
        // it is neither delivered nor dropped.
        QTest::newRow("partial line waits for its end") << QList<QByteArray>{a + "\n" + b} << false
                                                        << QStringList{"a"} << 0;
    }
    void linkFraming()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(bool, endInput);
        QFETCH(QStringList, ids);
        QFETCH(int, dropped);
        // Declared before the link so that it outlives it: locals are destroyed in reverse order.
        FakeDevice device;
        CoreLink link(&device);
        QStringList got;
        connect(&link, &CoreLink::resultReceived, this, [&](const ActionResult &r) { got.append(r.id.value_or("?")); });
        QSignalSpy drops(&link, &CoreLink::lineDropped);
        QSignalSpy ended(&link, &CoreLink::inputEnded);
        for (const QByteArray &chunk : chunks) device.push(chunk);
        if (endInput) device.endInput();
        // Lines past the link's time slice come on a later turn of the loop.
        QTRY_COMPARE(got, ids);
        QTRY_COMPARE(drops.size(), dropped);
        QCOMPARE(ended.size(), endInput ? 1 : 0);
    }

    // Thousands of lines in one read are handled a share per turn, so paints
    // and timers run in between; nothing is reordered: an answer among log
    // lines keeps its place, and a line read while a backlog waits goes
    // behind it. The end of input hands on all that waits before saying so;
    // a detached link says nothing more.
    void backlogOverSeveralTurns_data()
    {
        QTest::addColumn<QString>("then");
        QTest::newRow("later turns") << QStringLiteral("turns");
        QTest::newRow("end of input drains") << QStringLiteral("end");
        QTest::newRow("detach drops the rest") << QStringLiteral("detach");
    }
    void backlogOverSeveralTurns()
    {
        QFETCH(QString, then);
        FakeDevice device;
        CoreLink link(&device);
        QStringList got;
        connect(&link, &CoreLink::resultReceived, this, [&](const ActionResult &r) {
            // Events all have an empty id, so they are told apart by the name inside their data
            // ("p0", "p1" and so on); answers are listed by id.
            got.append(r.isEvent() ? r.data.toObject().value("data").toString() : r.id.value_or("?"));
        });
        // Holds how many results had been delivered when inputEnded came; -1 means it has not
        // come.
        qsizetype gotAtEnd = -1;
        connect(&link, &CoreLink::inputEnded, this, [&] { gotAtEnd = got.size(); });

        QStringList expected;
        QByteArray burst;
        for (int i = 0; i < 3 * CoreLink::kLinesPerTurn; ++i) {
            // The answer goes in just before event kLinesPerTurn + 10, past what the first turn
            // may handle, so it has to wait in the backlog among the events.
            if (i == CoreLink::kLinesPerTurn + 10) {
                burst += answerLine("getIsInit", "answer", true);
                expected.append("answer");
            }
            const QString name = QStringLiteral("p%1").arg(i);
            burst += q("{'method':'message','id':'','data':{'type':'loaded','data':'") + name.toUtf8() + q("'}}\n");
            expected.append(name);
        }
        device.push(burst);
        QVERIFY(!got.isEmpty());
        // An upper bound only: the link also works to a time slice, so the first turn may end
        // before its full share of lines.
        QVERIFY(got.size() <= CoreLink::kLinesPerTurn);
        const qsizetype firstTurn = got.size();
        device.push(answerLine("getIsInit", "late", true));
        expected.append("late");
        // The new line was read while others still waited, and nothing was delivered: handing
        // "late" on at once would have put it ahead of the backlog.
        QCOMPARE(got.size(), firstTurn);

        if (then == "end") {
            // The whole backlog is delivered inside this call; the comparisons follow without a
            // turn of the event loop.
            device.endInput();
            QCOMPARE(got, expected);
            QCOMPARE(gotAtEnd, expected.size());
        } else if (then == "detach") {
            link.detach();
            // Gives a turn that was already scheduled before detach() the chance to run; it must
            // deliver nothing.
            QCoreApplication::processEvents();
            QCOMPARE(got.size(), firstTurn);
        } else {
            // The push above was the first turn. The cap of 1000 lets a link that stops delivering
            // fail the comparison below instead of looping forever.
            int turns = 1;
            while (got.size() < expected.size() && turns < 1000) {
                QCoreApplication::processEvents();
                ++turns;
            }
            QVERIFY(turns > 2);
            QCOMPARE(got, expected);
            QCOMPARE(gotAtEnd, -1);
        }
    }

    // An answer of megabytes (a large profile's configuration) is decoded
    // on a worker: the turn it arrived in ends without it, the lines behind
    // it wait for it, and the end of input is said after all of them.
    void longLineKeepsItsPlace_data()
    {
        QTest::addColumn<bool>("endInput");
        QTest::newRow("connection stays") << false;
        QTest::newRow("connection ends behind it") << true;
    }
    void longLineKeepsItsPlace()
    {
        QFETCH(bool, endInput);
        FakeDevice device;
        CoreLink link(&device);
        QStringList got;
        QString bigData;
        connect(&link, &CoreLink::resultReceived, this, [&](const ActionResult &r) {
            got.append(r.id.value_or("?"));
            if (r.id == QLatin1String("big")) bigData = r.data.toString();
        });
        qsizetype gotAtEnd = -1;
        connect(&link, &CoreLink::inputEnded, this, [&] { gotAtEnd = got.size(); });
        // The data alone is kWorkerLineBytes long, so with the JSON around it the line is over
        // that size.
        const QString big(CoreLink::kWorkerLineBytes, QLatin1Char('r'));
        device.push(answerLine("getIsInit", "before", true) + answerLine("getConfig", "big", big) +
                    answerLine("getIsInit", "after", true));
        // "after" is short and has already arrived, yet it is held back, because delivering it now
        // would overtake "big".
        QCOMPARE(got, QStringList{"before"});
        if (endInput) device.endInput();
        // Unlike a plain backlog, which the end of input drains on the spot, a line still being
        // decoded delays inputEnded.
        QCOMPARE(gotAtEnd, -1);
        QTRY_COMPARE(got, (QStringList{"before", "big", "after"}));
        QCOMPARE(bigData, big);
        QCOMPARE(gotAtEnd, endInput ? 3 : -1);
    }

    // Qt's painter splits large fills over Qt's global pool and waits for
    // them: a long line decoded there would hold a frame until it is done.
    // With that pool taken, the line is still decoded.
    void longLineLeavesQtsPoolFree()
    {
        QThreadPool *qtPool = QThreadPool::globalInstance();
        const int threads = qtPool->maxThreadCount();
        // With a single thread, which the task below blocks on the semaphore, anything else given
        // to this pool stays queued. A long line decoded there would never finish, and the wait at
        // the end would time out.
        qtPool->setMaxThreadCount(1);
        QSemaphore release;
        qtPool->start([&release] { release.acquire(); });
        // Runs on every way out, a failed check included. The semaphore must be released first, or
        // waitForDone() would wait forever for the blocked task. Being declared before the link,
        // the guard acts only after the link is destroyed.
        const auto restore = qScopeGuard([&] {
            release.release();
            qtPool->waitForDone();
            qtPool->setMaxThreadCount(threads);
        });
        FakeDevice device;
        CoreLink link(&device);
        QString bigData;
        connect(&link, &CoreLink::resultReceived, this, [&](const ActionResult &r) { bigData = r.data.toString(); });
        const QString big(CoreLink::kWorkerLineBytes, QLatin1Char('r'));
        device.push(answerLine("getConfig", "big", big));
        QTRY_COMPARE(bigData.size(), big.size());
    }

    // The pending-call table over the fake transport, on a manual clock.
    void pendingCallsOverFakeTransport()
    {
        // The sandbox and the manual clock are in place before the service is built and, as locals
        // are destroyed in reverse order, until after it is gone.
        BridgeSandbox box;
        ManualTimeScope time;
        CoreService service;
        FakeDevice device;
        service.attachConnection(&device, false);
        // track() hands back a shared optional that is filled when the call ends:
        // first->has_value() tells whether it has, and **first is the answer.
        auto first = track(service.validateConfig(QStringLiteral("/a")));
        auto second = track(service.validateConfig(QStringLiteral("/b")));
        const QList<QByteArray> lines = device.lines();
        QCOMPARE(lines.size(), 2);
        // Ids differ from run to run, so they are read back from the requests as written, which
        // appear in the order of the calls.
        const QString idA = QJsonDocument::fromJson(lines[0]).object().value("id").toString();
        const QString idB = QJsonDocument::fromJson(lines[1]).object().value("id").toString();
        QVERIFY(idA.startsWith(QLatin1String("validateConfig#")));

        // Answers in reverse order, and one for a call nobody made.
        device.push(answerLine("validateConfig", "validateConfig#0000000000000000zzzzzzzz", "stray"));
        device.push(answerLine("validateConfig", idB, "second"));
        device.push(answerLine("validateConfig", idA, ""));
        // Neither the event loop nor the clock has moved: each answer completes its call inside
        // push().
        QVERIFY(first->has_value() && second->has_value());
        QCOMPARE(**first, QString());
        QCOMPARE(**second, QStringLiteral("second"));

        // Answered entries leave at once (one kept to its drop time would
        // hold its answer, a large profile's configuration, for minutes);
        // a duplicate answer changes nothing.
        QCOMPARE(service.pendingCount(), 0);
        device.push(answerLine("validateConfig", idA, "again"));
        QCOMPARE(**first, QString());
        // Moves past the calls' limit and the clean-up delay after it, so that anything still
        // scheduled for the answered calls would fire now.
        time.source.advance(CoreHandlerInterface::kDefaultTimeLimitMs + CoreService::kCleanUpDelayMs);
        QCOMPARE(service.pendingCount(), 0);
    }

    // A list test starts thousands of calls in one turn: their limits share
    // one timer (a timer each made the event loop's timer list the
    // bottleneck), and each call still ends on its own limit.
    void manyCallsShareOneTimer()
    {
        BridgeSandbox box;
        ManualTimeScope time;
        CoreService service;
        FakeDevice device;
        service.attachConnection(&device, false);
        constexpr int kCalls = 1000;
        std::vector<std::shared_ptr<std::optional<QString>>> early;
        // One timer for the limits, one for the silence watch.
        for (int i = 0; i < kCalls; ++i) early.push_back(track(service.validateConfig(QStringLiteral("/e%1").arg(i))));
        // The clock's pendingCount() counts timers, while the service's, used further down, counts
        // calls.
        QCOMPARE(time.source.pendingCount(), 2);
        time.source.advance(1000);
        auto late = track(service.validateConfig(QStringLiteral("/late")));
        QCOMPARE(time.source.pendingCount(), 2);

        // Every other early call is answered; the rest end with none at
        // their limit, the late one 1 s after them.
        const QList<QByteArray> lines = device.lines();
        QCOMPARE(lines.size(), kCalls + 1);
        // Request i belongs to early[i], as they were written in the order of the calls. The even
        // ones are answered, 500 of the 1000.
        for (int i = 0; i < kCalls; i += 2) {
            const QString id = QJsonDocument::fromJson(lines[i]).object().value("id").toString();
            device.push(answerLine("validateConfig", id, "ok"));
        }
        // The clock stood at 1000, so this brings it to 1 ms before the limit of the early calls,
        // which started at 0.
        time.source.advance(CoreHandlerInterface::kDefaultTimeLimitMs - 1001);
        QVERIFY(!early[1]->has_value());
        time.source.advance(1);
        for (int i = 0; i < kCalls; ++i) {
            QVERIFY(early[size_t(i)]->has_value());
            // Reaching the limit must not overwrite an answer: even calls keep "ok", odd ones get
            // kCoreNoAnswer.
            QCOMPARE(**early[size_t(i)], i % 2 ? kCoreNoAnswer : QStringLiteral("ok"));
        }
        QVERIFY(!late->has_value());
        // The answered ones left when answered; the silent ones stay a
        // little past their limit, for a late answer.
        QCOMPARE(service.pendingCount(), kCalls / 2 + 1);
        time.source.advance(CoreService::kCleanUpDelayMs);
        QCOMPARE(service.pendingCount(), 1);
        // The late call started at 1000 and ends 1000 ms after the early ones. The clean-up delay
        // has used part of that, so this stops 1 ms short. The sum needs kCleanUpDelayMs to stay
        // below 1000.
        time.source.advance(1000 - CoreService::kCleanUpDelayMs - 1);
        QVERIFY(!late->has_value());
        time.source.advance(1);
        QCOMPARE(**late, kCoreNoAnswer);
        time.source.advance(CoreService::kCleanUpDelayMs);
        QCOMPARE(service.pendingCount(), 0);
        // With no call left, both timers must be gone, the silence watch included.
        QCOMPARE(time.source.pendingCount(), 0);
    }

    void eventsAndEndOfInputOverFakeTransport()
    {
        BridgeSandbox box;
        CoreService service;
        FakeDevice device;
        service.attachConnection(&device, false);
        QSignalSpy events(&service, &CoreService::eventReceived);
        device.push(q("{'method':'message','id':'','data':{'type':'loaded','data':'p1'}}") + "\n");
        // The end of input reaches listeners through the same signal as the core's own events, as
        // a crash event with the text "socket done", and behind the event read before it.
        device.endInput();
        QCOMPARE(events.size(), 2);
        QCOMPARE(events[0].first().value<CoreEvent>(), (CoreEvent{CoreEventType::loaded, QStringLiteral("p1")}));
        QCOMPARE(events[1].first().value<CoreEvent>(), (CoreEvent{CoreEventType::crash, QStringLiteral("socket done")}));
    }

    void droppedConnectionRaisesNoCrash()
    {
        BridgeSandbox box;
        CoreService service;
        FakeDevice first, second;
        service.attachConnection(&first, false);
        QSignalSpy events(&service, &CoreService::eventReceived);
        // Attaching a second connection replaces the first: the service closes the old device, and
        // its end of input no longer counts as a crash. Without that, a core that reconnects would
        // be reported as crashed.
        service.attachConnection(&second, false);
        first.endInput();
        QVERIFY(!first.isOpen());
        QVERIFY(events.isEmpty());
        QVERIFY(service.isConnected());
    }
};

DOVRIN_TEST_CORE_MAIN(TestCoreProtocol)
#include "tst_core_protocol.moc"
