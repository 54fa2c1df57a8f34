#include "../providers/state_fixture.h"
#include "support/test_support.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QFileInfo>
#include <QLabel>
#include <QVBoxLayout>

#include "manager/status_manager.h"
#include "pages/account/auth_layout.h"
#include "widgets/commerce_ui.h"
#include "widgets/form_field.h"
#include "widgets/snack_bar.h"

namespace tst_status_speech_atspi {

const QString kBusService = QStringLiteral("org.a11y.Bus");

// A screen reader on the accessibility bus: it asks the registry for the
// "showing" changes, as Orca does, and asks each shown node what it is.
class BusListener : public QObject {
    Q_OBJECT
public:
    struct Shown {
        QString sender;
        QString path;
    };

    explicit BusListener(const QString &address)
        : m_bus(QDBusConnection::connectToBus(address, QStringLiteral("dovrin-atspi-listener")))
    {
    }
    ~BusListener() override { QDBusConnection::disconnectFromBus(QStringLiteral("dovrin-atspi-listener")); }

    bool start(QString *why)
    {
        if (!m_bus.isConnected()) {
            *why = m_bus.lastError().message();
            return false;
        }
        m_bus.connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"),
                      QStringLiteral("StateChanged"), this, SLOT(stateChanged(QDBusMessage)));
        QDBusMessage registration = QDBusMessage::createMethodCall(
            QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/registry"),
            QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("RegisterEvent"));
        registration << QStringLiteral("object:state-changed:showing");
        const QDBusMessage reply = m_bus.call(registration, QDBus::Block, testsupport::kWaitLimitMs);
        if (reply.type() == QDBusMessage::ErrorMessage) {
            *why = reply.errorMessage();
            return false;
        }
        return true;
    }

    QList<Shown> shown;
    int changes = 0;

    // What the node says it is ("notification") and its name, asked as a
    // screen reader asks; empty when it does not answer.
    std::pair<QString, QString> describe(const Shown &node)
    {
        QDBusMessage role = QDBusMessage::createMethodCall(node.sender, node.path, QStringLiteral("org.a11y.atspi.Accessible"),
                                                           QStringLiteral("GetRoleName"));
        QDBusMessage name = QDBusMessage::createMethodCall(node.sender, node.path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                           QStringLiteral("Get"));
        name << QStringLiteral("org.a11y.atspi.Accessible") << QStringLiteral("Name");
        // Asked without blocking: the node lives in this process, whose
        // loop must turn to answer.
        QDBusPendingReply<QString> roleReply = m_bus.asyncCall(role);
        QDBusPendingReply<QDBusVariant> nameReply = m_bus.asyncCall(name);
        if (!QTest::qWaitFor([&] { return roleReply.isFinished() && nameReply.isFinished(); }, testsupport::kWaitLimitMs))
            return {};
        if (roleReply.isError() || nameReply.isError()) return {};
        return {roleReply.value(), nameReply.value().variant().toString()};
    }

    // Waits until a node shown since `from` is a notification named text.
    bool heardNotification(qsizetype from, const QString &text, QString *heard)
    {
        qsizetype next = from;
        return QTest::qWaitFor(
            [&] {
                for (; next < shown.size(); ++next) {
                    const auto [role, name] = describe(shown[next]);
                    *heard += role + QStringLiteral(" '") + name + QStringLiteral("'; ");
                    if (role == QStringLiteral("notification") && name == text) return true;
                }
                return false;
            },
            testsupport::kWaitLimitMs);
    }

private Q_SLOTS:
    void stateChanged(const QDBusMessage &message)
    {
        const QVariantList args = message.arguments();
        if (args.size() < 2 || args[0].toString() != QStringLiteral("showing")) return;
        ++changes;
        if (args[1].toInt() == 1) shown << Shown{message.service(), message.path()};
    }

private:
    QDBusConnection m_bus;
};

enum class SpokenKind { notice, commerceNotice, snackBar, formError, fieldError };

} // namespace tst_status_speech_atspi

using namespace tst_status_speech_atspi;
Q_DECLARE_METATYPE(tst_status_speech_atspi::SpokenKind)

// Status messages over the real accessibility bus: Qt's bridge on a private
// desktop (X display, session bus, the accessibility bus and its registry),
// and a listener that hears them as a screen reader does.
class TestStatusSpeech : public QObject {
    Q_OBJECT
    std::unique_ptr<BusListener> m_listener;

private Q_SLOTS:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QStringLiteral("xcb"))
            QSKIP("needs the desktop's accessibility bridge (QT_QPA_PLATFORM=xcb, scripts/with-atspi.sh)");
        if (!QFileInfo::exists(QStringLiteral("/usr/libexec/at-spi-bus-launcher")))
            QSKIP("needs the accessibility bus (at-spi2-core)");
        QDBusConnection session = QDBusConnection::sessionBus();
        if (!session.isConnected()) QSKIP("needs a session bus");
        // Starting the bus is what a desktop does at log-in; Qt's bridge
        // sees it come and joins.
        const QDBusMessage address = session.call(QDBusMessage::createMethodCall(
            kBusService, QStringLiteral("/org/a11y/bus"), kBusService, QStringLiteral("GetAddress")));
        QVERIFY2(address.type() == QDBusMessage::ReplyMessage, qPrintable(address.errorMessage()));
        QTRY_VERIFY(QAccessible::isActive());
        m_listener = std::make_unique<BusListener>(address.arguments().value(0).toString());
        QString why;
        QVERIFY2(m_listener->start(&why), qPrintable(why));
        // The bridge tells what listeners want once it has heard of them:
        // show a widget until the listener hears of one.
        QWidget probe;
        probe.resize(40, 40);
        QVERIFY(QTest::qWaitFor(
            [&] {
                probe.setVisible(!probe.isVisible());
                return m_listener->changes > 0;
            },
            testsupport::kWaitLimitMs));
    }
    void cleanupTestCase() { m_listener.reset(); }
    void init() { resetState(); }
    void cleanup()
    {
        testsupport::turnLoop();
        store::Store::instance().flush();
    }

    void eachMessageIsHeard_data()
    {
        QTest::addColumn<SpokenKind>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("notice") << SpokenKind::notice << QStringLiteral("Invitation code created successfully");
        QTest::newRow("orders notice") << SpokenKind::commerceNotice << QStringLiteral("Order canceled successfully");
        QTest::newRow("snack bar") << SpokenKind::snackBar << QStringLiteral("Failed to get plan info: Connection refused");
        QTest::newRow("sign-in error box") << SpokenKind::formError << QStringLiteral("Incorrect email or password");
        QTest::newRow("field error") << SpokenKind::fieldError << QStringLiteral("Email cannot be empty");
    }
    void eachMessageIsHeard()
    {
        QFETCH(SpokenKind, kind);
        QFETCH(QString, text);
        QWidget window;
        auto *page = new QWidget;
        auto *layout = new QVBoxLayout(page);
        auto *banner = new ErrorBanner;
        auto *field = new FormField(IconGlyph::email, QStringLiteral("E-mail"));
        layout->addWidget(banner);
        layout->addWidget(field);
        layout->addStretch();
        auto *manager = new StatusManager(page, &window);
        window.resize(800, 600);
        manager->resize(window.size());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        testsupport::turnLoop();

        const qsizetype from = m_listener->shown.size();
        switch (kind) {
        case SpokenKind::notice: StatusManager::showNotifier(page, text); break;
        case SpokenKind::commerceNotice: commerceui::notify(page, text); break;
        case SpokenKind::snackBar: SnackBar::showError(page, text); break;
        case SpokenKind::formError: banner->setMessage(text); break;
        case SpokenKind::fieldError: field->setError(text); break;
        }
        QString heard;
        QVERIFY2(m_listener->heardNotification(from, text, &heard), qPrintable(QStringLiteral("heard: ") + heard));
    }
};

DOVRIN_TEST_MAIN(TestStatusSpeech)
#include "tst_status_speech_atspi.moc"
