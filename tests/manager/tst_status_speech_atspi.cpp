/*
 * Raises one status message in a fresh window for each way the application shows one, and passes a
 * row only if the listener reports hearing that text as a notification. The listener is made once
 * and shared by the rows, so each row notes how much was already recorded and searches from there.
 * Stored state is reset before each row and flushed after it.
 */
#include "../providers/state_fixture.h"
#include "support/atspi_listener.h"
#include "support/test_support.h"

#include <QLabel>
#include <QVBoxLayout>

#include "manager/status_manager.h"
#include "pages/account/auth_layout.h"
#include "widgets/commerce_ui.h"
#include "widgets/form_field.h"
#include "widgets/snack_bar.h"

namespace tst_status_speech_atspi {

// The switch in eachMessageIsHeard has no default: a new value needs a case there as well as a
// data row, or its row raises nothing.
enum class SpokenKind { notice, commerceNotice, snackBar, formError, fieldError };

} // namespace tst_status_speech_atspi

using namespace tst_status_speech_atspi;
// Lets the enum travel in a test data column; the macro must stand at global scope, hence the full
// name.
Q_DECLARE_METATYPE(tst_status_speech_atspi::SpokenKind)

// Status messages over the real accessibility bus: Qt's bridge on a private
// desktop (X display, session bus, the accessibility bus and its registry),
// and a listener that hears them as a screen reader does.
class TestStatusSpeech : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::BusListener> m_listener;

private Q_SLOTS:
    void initTestCase()
    {
        QString skip;
        QString failure;
        m_listener = testsupport::listenOnAccessibilityBus(&skip, &failure);
        // Checked before the pointer, so a reason to skip skips the whole class instead of failing
        // it.
        if (!skip.isEmpty()) QSKIP(qPrintable(skip));
        QVERIFY2(m_listener, qPrintable(failure));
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
        // The window has no layout to size its children, so the manager is given 800 by 600 by
        // hand.
        manager->resize(window.size());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        testsupport::turnLoop();

        // Taken once the window has settled and before the message is raised: with 3 entries
        // recorded, the search starts at index 3, past whatever opening the window announced.
        const qsizetype from = m_listener->shown.size();
        switch (kind) {
        case SpokenKind::notice: StatusManager::showNotifier(page, text); break;
        case SpokenKind::commerceNotice: commerceui::notify(page, text); break;
        case SpokenKind::snackBar: SnackBar::showError(page, text); break;
        // The last two kinds set the error on widgets already in the page; the three above get
        // just the page and the text.
        case SpokenKind::formError: banner->setMessage(text); break;
        case SpokenKind::fieldError: field->setError(text); break;
        }
        QString heard;
        QVERIFY2(m_listener->heardNotification(from, text, &heard), qPrintable(QStringLiteral("heard: ") + heard));
    }
};

DOVRIN_TEST_MAIN(TestStatusSpeech)
#include "tst_status_speech_atspi.moc"
