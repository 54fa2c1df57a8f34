// A screen reader switched on before the application starts (the desktop's
// accessibility status says one is on, as a screen reader sets it at log-in)
// reads the customer-service chat. The chat's web engine, loaded on the first
// chat as the application loads it, is told before it starts: the chat's
// message box is on the accessibility bus with its text, and every text
// question about it is answered (the word at its end, which froze Qt's own
// finder for good) within about a second, in characters, by lines, sentences
// and words once and in order; questions with arguments that do not fit are
// refused. Without a screen reader, or with only another assistive tool on,
// the engine is left as Qt leaves it; accessibility forced on for the
// application switches it on too.

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <future>

#include "common/panel/standin_process.h"
#include "support/atspi_listener.h"
#include "support/test_support.h"
#include "widgets/chat_surface.h"
#include "widgets/screen_reader.h"

namespace {

const QString kText = QStringLiteral("org.a11y.atspi.Text");
const char *const kForcedOn = "QT_LINUX_ACCESSIBILITY_ALWAYS_ON";
const char *const kWebAccessibility = "QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY";

// A draft in the chat's message box: three lines of Japanese, an emoji.
const QString kDraft = QStringLiteral("接続できません。もう一度！\n助けてください？はい😀。\nありがとう");

// The desktop's accessibility status, as a screen reader sets it; false
// where the session has no accessibility bus to ask.
bool setScreenReaderStatus(const QDBusConnection &session, bool on)
{
    QDBusMessage set = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
    set << QStringLiteral("org.a11y.Status") << QStringLiteral("ScreenReaderEnabled") << QVariant::fromValue(QDBusVariant(on));
    return session.isConnected() && session.call(set, QDBus::Block, testsupport::kWaitLimitMs).type() == QDBusMessage::ReplyMessage;
}

} // namespace

class TestChatReader : public QObject {
    Q_OBJECT
    StandinProcess m_standin;
    std::unique_ptr<testsupport::BusReader> m_reader;
    QString m_address;

private Q_SLOTS:
    void initTestCase()
    {
        QString skip;
        QString failure;
        m_address = testsupport::accessibilityBusAddress(&skip, &failure);
        if (!skip.isEmpty()) QSKIP(qPrintable(skip));
        QVERIFY2(!m_address.isEmpty(), qPrintable(failure));
        m_reader = std::make_unique<testsupport::BusReader>(m_address, QStringLiteral("dovrin-chat-reader"));
        QVERIFY(m_reader->connected());
        QVERIFY(m_standin.start());
    }

    void cleanupTestCase() { m_reader.reset(); }

    // The chat as the application opens it, its message box read over the
    // bus by a screen reader that was on before the application started.
    void screenReaderReadsTheChat()
    {
        QVERIFY(accessible::screenReaderAtLaunch());
        QVERIFY(!qEnvironmentVariableIsSet(kWebAccessibility));
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        window.resize(800, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ChatSurface::Options options;
        QUrl address(m_standin.url(QStringLiteral("/salesmartly/chat")));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("draft"), kDraft);
        address.setQuery(query);
        options.address = address;
        options.allowedHosts = {address.host()};
        QString error;
        ChatSurface *surface = createChatSurface(options, &error);
        QVERIFY2(surface, qPrintable(error));
        QSignalSpy shown(surface, &ChatSurface::shown);
        layout->addWidget(surface);
        surface->load();
        QVERIFY(shown.wait(testsupport::kWaitLimitMs));

        // The page's tree reaches the bus once the engine has built it.
        std::optional<testsupport::BusNode> box;
        QTRY_VERIFY_WITH_TIMEOUT((box = m_reader->textNode(kDraft)).has_value(), testsupport::kWaitLimitMs);
        const testsupport::BusNode node = *box;
        const int count = int(kDraft.toUcs4().size());
        QCOMPARE(m_reader->property(node, kText, QStringLiteral("CharacterCount")).toInt(), count);

        // The word at the end, where the caret is after typing; and every
        // boundary at both ends and beyond, each answered.
        QStringList wrong;
        for (uint boundary = 0; boundary <= uint(testsupport::lineEnd); ++boundary) {
            for (const char *method : {"GetTextAtOffset", "GetTextBeforeOffset", "GetTextAfterOffset"}) {
                for (const int offset : {0, count, count + 1, -1, INT_MAX}) {
                    const QDBusMessage reply =
                        m_reader->ask(node, kText, QString::fromLatin1(method), {offset, QVariant::fromValue(boundary)});
                    if (reply.type() != QDBusMessage::ReplyMessage)
                        wrong << QStringLiteral("%1(%2, %3): %4").arg(QLatin1String(method)).arg(offset).arg(boundary).arg(reply.errorMessage());
                }
            }
        }
        const QDBusMessage lastWord = m_reader->ask(node, kText, QStringLiteral("GetTextAtOffset"),
                                                    {count, QVariant::fromValue(uint(testsupport::wordStart))});
        if (lastWord.arguments().value(0).toString() != QStringLiteral("ありがとう")) wrong << QStringLiteral("the last word: ") + lastWord.arguments().value(0).toString();
        const uint emoji = m_reader->ask(node, kText, QStringLiteral("GetCharacterAtOffset"), {int(kDraft.indexOf(QStringLiteral("😀")))})
                               .arguments()
                               .value(0)
                               .toUInt();
        if (emoji != 0x1F600) wrong << QStringLiteral("the emoji read as %1").arg(emoji);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));

        // Read whole by lines, sentences and words, from each answer's end
        // and by asking for the one after: once and in order.
        QStringList lines = kDraft.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i + 1 < lines.size(); ++i) lines[i] += QLatin1Char('\n');
        for (const testsupport::AtspiBoundary boundary : {testsupport::lineStart, testsupport::sentenceStart, testsupport::wordStart}) {
            const QStringList fromEnds = m_reader->sayAll(node, boundary, false);
            QCOMPARE(m_reader->sayAll(node, boundary, true), fromEnds);
            QCOMPARE(fromEnds.join(QString()), kDraft);
            if (boundary == testsupport::lineStart) QCOMPARE(fromEnds, lines);
        }

        // Arguments that do not fit are refused.
        for (const testsupport::BusQuestion &q : QList<testsupport::BusQuestion>{
                 {kText, QStringLiteral("GetTextAtOffset"), {count}},
                 {kText, QStringLiteral("GetTextAtOffset"), {count, 1u, 7}},
                 {kText, QStringLiteral("GetText"), {QStringLiteral("0"), -1}},
                 {kText, QStringLiteral("GetStringAtOffset"), {0, 1u}}}) {
            const QDBusMessage reply = m_reader->ask(node, q.iface, q.method, q.args);
            QVERIFY2(reply.type() == QDBusMessage::ErrorMessage && !testsupport::BusReader::unanswered(reply), qPrintable(q.describe()));
        }
        delete surface;
    }

    // What decides the engine's accessibility: the status at launch, or
    // accessibility forced on; nothing else switches it on.
    void engineToldOnlyForAScreenReader_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("forced");
        QTest::addColumn<bool>("switchedOn");
        QTest::newRow("screen reader on") << QStringLiteral("on") << false << true;
        QTest::newRow("screen reader off") << QStringLiteral("off") << false << false;
        QTest::newRow("no accessibility bus") << QStringLiteral("none") << false << false;
        QTest::newRow("forced on") << QStringLiteral("none") << true << true;
    }
    void engineToldOnlyForAScreenReader()
    {
        QFETCH(QString, status);
        QFETCH(bool, forced);
        QFETCH(bool, switchedOn);
        QDBusConnection session = QDBusConnection::sessionBus();
        if (status != QLatin1String("none")) QVERIFY(setScreenReaderStatus(session, status == QLatin1String("on")));
        // The accessibility bus itself carries no status.
        const QDBusConnection asked =
            status == QLatin1String("none") ? QDBusConnection::connectToBus(m_address, QStringLiteral("dovrin-no-status")) : session;
        accessible::noteScreenReaderAtLaunch(asked);
        qunsetenv(kWebAccessibility);
        if (forced) qputenv(kForcedOn, "1");
        accessible::prepareWebAccessibility();
        const bool on = qEnvironmentVariableIsSet(kWebAccessibility);
        qunsetenv(kWebAccessibility);
        qunsetenv(kForcedOn);
        QVERIFY(setScreenReaderStatus(session, true));
        QCOMPARE(on, switchedOn);
    }
};

int main(int argc, char *argv[])
{
    testsupport::prepareEnvironment();
    // The test's desktop forces Qt's bridge on; here only the status
    // counts, set before the application starts as a screen reader sets it
    // at log-in. The application asks while Qt starts, as main() does.
    qunsetenv(kForcedOn);
    std::async(std::launch::async, [] { setScreenReaderStatus(QDBusConnection::sessionBus(), true); }).wait();
    auto launch = std::async(std::launch::async, [] { accessible::noteScreenReaderAtLaunch(QDBusConnection::sessionBus()); });
    QApplication app(argc, argv);
    launch.wait();
    TestChatReader tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_chat_reader_atspi.moc"
