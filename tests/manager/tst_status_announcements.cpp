#include "../providers/state_fixture.h"
#include "support/accessibility_events.h"
#include "support/test_support.h"

#include <QVBoxLayout>

#include "manager/status_manager.h"
#include "pages/account/auth_layout.h"
#include "widgets/commerce_ui.h"
#include "widgets/form_field.h"
#include "widgets/snack_bar.h"

namespace tst_status_announcements {

enum class MessageKind { notice, commerceNotice, snackBar, formError, fieldError };

// A window holding a page under the status layer, with a form whose error
// box and field show their errors, as the pages do.
struct MessageWindow {
    QWidget window;
    QWidget *page = new QWidget;
    StatusManager *manager;
    ErrorBanner *banner;
    FormField *field;

    MessageWindow()
    {
        auto *layout = new QVBoxLayout(page);
        banner = new ErrorBanner;
        field = new FormField(IconGlyph::email, QStringLiteral("E-mail"));
        layout->addWidget(banner);
        layout->addWidget(field);
        layout->addStretch();
        manager = new StatusManager(page, &window);
        window.resize(800, 600);
        manager->resize(window.size());
        window.show();
    }

    // Shows text the way the pages show a message of that kind.
    void post(MessageKind kind, const QString &text)
    {
        switch (kind) {
        case MessageKind::notice: StatusManager::showNotifier(page, text); break;
        case MessageKind::commerceNotice: commerceui::notify(page, text); break;
        case MessageKind::snackBar: SnackBar::showError(page, text); break;
        case MessageKind::formError: banner->setMessage(text); break;
        case MessageKind::fieldError: field->setError(text); break;
        }
    }
    void clear(MessageKind kind)
    {
        if (kind == MessageKind::formError) banner->setMessage(std::nullopt);
        if (kind == MessageKind::fieldError) field->clearError();
    }
};

} // namespace tst_status_announcements

using namespace tst_status_announcements;
Q_DECLARE_METATYPE(tst_status_announcements::MessageKind)

// Every status message reaches a screen reader: a notification named by its
// whole text, told when it appears.
class TestStatusAnnouncements : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { resetState(); }
    void cleanup()
    {
        testsupport::turnLoop();
        store::Store::instance().flush();
    }

    void eachMessageIsHeardWhenItShows_data()
    {
        QTest::addColumn<MessageKind>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("notice") << MessageKind::notice << QStringLiteral("Invitation code created successfully");
        QTest::newRow("orders notice") << MessageKind::commerceNotice << QStringLiteral("Order canceled successfully");
        QTest::newRow("snack bar") << MessageKind::snackBar
                                   << QStringLiteral("Failed to get plan info: Connection refused");
        QTest::newRow("form error box") << MessageKind::formError << QStringLiteral("Incorrect email or password");
        QTest::newRow("field error") << MessageKind::fieldError << QStringLiteral("Email cannot be empty");
    }
    void eachMessageIsHeardWhenItShows()
    {
        QFETCH(MessageKind, kind);
        QFETCH(QString, text);
        MessageWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        testsupport::AccessibilityEvents events;
        w.post(kind, text);
        QTRY_VERIFY(!events.shownMessages().isEmpty());
        testsupport::turnLoop();
        QCOMPARE(events.shownMessages(), QStringList{text});
    }

    // A message on screen that gets a new text is told again; the same text
    // set again (a page that draws its state anew every second) is not, and
    // one that goes and comes back is heard when it comes back.
    void aNewTextOnScreenIsHeardAgain_data()
    {
        QTest::addColumn<MessageKind>("kind");
        QTest::newRow("form error box") << MessageKind::formError;
        QTest::newRow("field error") << MessageKind::fieldError;
    }
    void aNewTextOnScreenIsHeardAgain()
    {
        QFETCH(MessageKind, kind);
        MessageWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        testsupport::AccessibilityEvents events;
        const QString refused = QStringLiteral("Incorrect email or password");
        const QString timeout = QStringLiteral("Request timed out");
        w.post(kind, refused);
        w.post(kind, timeout);
        w.post(kind, timeout);
        QCOMPARE(events.shownMessages(), (QStringList{refused, timeout}));
        w.clear(kind);
        w.post(kind, timeout);
        QCOMPARE(events.shownMessages(), (QStringList{refused, timeout, timeout}));
    }
};

DOVRIN_TEST_MAIN(TestStatusAnnouncements)
#include "tst_status_announcements.moc"
