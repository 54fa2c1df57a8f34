// The real window, narrow and in Russian, with a screen reader listening on
// the desktop's accessibility bus: the ports dialog, the basic configuration
// and the tools sheet closed one after another with Escape, then Plans
// chosen while they are still going away. The bridge is asked about every
// node it tells of, as a screen reader asks, while the closed overlays are
// torn down and the plans page loads.
#include "support/atspi_listener.h"
#include "support/real_window.h"

#include <QAbstractButton>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFileInfo>
#include <QPointer>
#include <set>

#include "fragments/plans_fragment.h"
#include "manager/app_sidebar.h"
#include "pages/account/profile_fragment.h"
#include "pages/home_page.h"
#include "providers/app.h"
#include "providers/config.h"
#include "providers/derived.h"
#include "views/config_view.h"
#include "views/setting_row.h"
#include "views/tools_view.h"
#include "widgets/input_dialogs.h"
#include "widgets/panel_page_state.h"

namespace tst_closing_overlays_atspi {

const QString kConnection = QStringLiteral("dovrin-closing-overlays-listener");
// A scroll area holds its view and the holders of up to two scroll bars.
constexpr int kChildrenAsked = 3;

// A screen reader: it asks the registry for what Orca asks for, and on
// every event asks the node it came from what it is, where it sits and
// what it holds, without waiting for the answers. It asks for the first
// children by index too, as a reader does from a count it read earlier:
// the node may hold fewer by then (a scroll bar gone as a page shrank).
class Reader : public QObject {
    Q_OBJECT
public:
    explicit Reader(const QString &address) : m_bus(QDBusConnection::connectToBus(address, kConnection)) {}
    ~Reader() override { QDBusConnection::disconnectFromBus(kConnection); }

    bool start(QString *why)
    {
        return testsupport::subscribe(m_bus, {QStringLiteral("object:"), QStringLiteral("window:"), QStringLiteral("focus:")},
                                      this, SLOT(heard(QDBusMessage)), why);
    }

    int events = 0;
    int focusEvents = 0;
    // Every question asked so far has its answer (or its error).
    bool answeredAllBefore(int mark) const { return m_open.empty() || *m_open.begin() >= mark; }
    int mark() const { return m_next; }

private Q_SLOTS:
    void heard(const QDBusMessage &message)
    {
        ++events;
        const QString member = message.member();
        if (member == QLatin1String("Focus")
            || (member == QLatin1String("StateChanged") && message.arguments().value(0).toString() == QLatin1String("focused")))
            ++focusEvents;
        const QString service = message.service();
        const QString path = message.path();
        ask(service, path, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetRoleName"));
        ask(service, path, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetState"));
        for (const char *property : {"Name", "Parent"})
            ask(service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                {QStringLiteral("org.a11y.atspi.Accessible"), QString::fromLatin1(property)});
        // Once a node: asked at every event, a busy window would answer
        // little else.
        if (m_walked.insert(service + path).second)
            for (int index = 0; index < kChildrenAsked; ++index)
                ask(service, path, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetChildAtIndex"), {index});
        // A node an event names beside its own (a child added or removed,
        // the active descendant) is asked about too.
        const QVariantList args = message.arguments();
        if (args.size() >= 4) {
            const QDBusVariant any = args[3].value<QDBusVariant>();
            const QDBusArgument ref = any.variant().value<QDBusArgument>();
            if (ref.currentType() == QDBusArgument::StructureType) {
                QString other;
                QDBusObjectPath otherPath;
                ref.beginStructure();
                ref >> other >> otherPath;
                ref.endStructure();
                if (!otherPath.path().isEmpty())
                    ask(other, otherPath.path(), QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetRoleName"));
            }
        }
    }


private:
    void ask(const QString &service, const QString &path, const QString &iface, const QString &method,
             const QVariantList &args = {})
    {
        QDBusMessage call = QDBusMessage::createMethodCall(service, path, iface, method);
        call.setArguments(args);
        auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
        const int id = m_next++;
        m_open.insert(id);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, id](QDBusPendingCallWatcher *w) {
            m_open.erase(id);
            w->deleteLater();
        });
    }

    QDBusConnection m_bus;
    int m_next = 0;
    std::set<int> m_open;
    std::set<QString> m_walked;
};

} // namespace tst_closing_overlays_atspi

using namespace tst_closing_overlays_atspi;

class TestClosingOverlaysSpeech : public QObject {
    Q_OBJECT
    testsupport::RealWindow m_window;
    std::unique_ptr<Application> &m_app = m_window.app;
    std::unique_ptr<Reader> m_reader;

    HomePage *home() const { return m_window.home(); }
    bool settled() const { return m_window.settled(); }
    OverlayRoute *topRoute() const { return OverlayHost::of(m_app.get())->topRoute(); }

    // The control under the top overlay (else the window) named name.
    QWidget *shownNamed(const QString &name) const
    {
        QWidget *scope = topRoute() ? static_cast<QWidget *>(topRoute()) : m_app.get();
        for (QWidget *w : scope->findChildren<QWidget *>(name))
            if (w->isVisible() && w->focusPolicy() != Qt::NoFocus) return w;
        return nullptr;
    }

    // Space on w, as a keyboard user opens what it leads to: a new overlay
    // on top, all the way in.
    // A key to a control, sent as the application's own: keys from the
    // window system wait in the bridge until the bus's key listeners have
    // answered, which on a busy machine can take longer than any wait here.
    static void press(QWidget *w, int key, const QString &text = QString())
    {
        QPointer<QWidget> target(w);
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(target, &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
        if (target) QApplication::sendEvent(target, &up);
    }

    bool openWithSpace(QWidget *w)
    {
        if (!w) return false;
        OverlayRoute *before = topRoute();
        w->setFocus(Qt::TabFocusReason);
        press(w, Qt::Key_Space);
        return QTest::qWaitFor([&] { return topRoute() && topRoute() != before && settled(); }, testsupport::kWaitLimitMs);
    }

    // The page chosen through its entry in the bottom bar: by the entry's
    // action, as a screen reader chooses it, or clicked.
    bool choose(PageLabel label, bool click = false)
    {
        const NavigationItems items = currentNavigationItemsStateProvider.read().value;
        int index = -1;
        for (int i = 0; i < items.size(); ++i)
            if (items[i].label == label) index = i;
        if (index < 0) return false;
        const QString title = navigationLabel(items[index]);
        if (click) {
            HomeBarDestination *entry = nullptr;
            if (!QTest::qWaitFor(
                    [&] {
                        for (HomeBarDestination *d : home()->findChildren<HomeBarDestination *>())
                            if (d->isVisible() && d->text() == title) entry = d;
                        return entry != nullptr;
                    },
                    testsupport::kWaitLimitMs))
                return false;
            QTest::mouseClick(entry, Qt::LeftButton);
        } else {
            QAccessibleInterface *tab = nullptr;
            if (!QTest::qWaitFor([&] { return (tab = testsupport::findAccessible(home(), QAccessible::PageTab, title)); },
                                 testsupport::kWaitLimitMs)
                || !testsupport::doAccessibleAction(tab, QAccessibleActionInterface::pressAction()))
                return false;
        }
        return QTest::qWaitFor([&] { return home()->view()->currentIndex() == index; }, testsupport::kWaitLimitMs);
    }

    void activate()
    {
        m_app->activateWindow();
        QApplication::setActiveWindow(m_app.get());
        QTRY_VERIFY_WITH_TIMEOUT(m_app->isActiveWindow(), testsupport::kWaitLimitMs);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QString skip;
        QString failure;
        const QString address = testsupport::accessibilityBusAddress(&skip, &failure);
        if (!skip.isEmpty()) QSKIP(qPrintable(skip));
        QVERIFY2(!address.isEmpty(), qPrintable(failure));
        m_reader = std::make_unique<Reader>(address);
        QString why;
        QVERIFY2(m_reader->start(&why), qPrintable(why));

        QVERIFY(m_window.open(QSize(400, 600)));
        activate();
        // The bridge tells what listeners want once it has heard of them.
        QVERIFY(QTest::qWaitFor([this] { return m_reader->events > 0; }, testsupport::kWaitLimitMs));
        QVERIFY(m_window.signIn());
        appSettingProvider.update([](const AppSettingProps &s) {
            return s.with(&AppSettingProps::locale, std::optional<QString>(QStringLiteral("ru")));
        });
        QTRY_VERIFY_WITH_TIMEOUT(isMobileViewProvider.read() && settled(), testsupport::kWaitLimitMs);
    }

    void cleanupTestCase()
    {
        m_window.close();
        m_reader.reset();
    }

    // A row that failed half-way leaves nothing open for the next.
    void cleanup()
    {
        while (OverlayRoute *route = topRoute()) route->close();
        QTRY_VERIFY_WITH_TIMEOUT(OverlayHost::of(m_app.get())->routes().isEmpty() && settled(),
                                 testsupport::kWaitLimitMs);
    }

    // Each round: account → tools sheet → basic configuration → ports
    // dialog (folded open or not, a digit typed), Escape three times
    // (waiting for each to close or pressed at once), Plans chosen (by its
    // action or clicked). The reader's questions
    // all answered, the overlays gone and the plans shown end a round.
    void closedOverlaysThenPlans_data()
    {
        QTest::addColumn<bool>("more");
        QTest::addColumn<bool>("atOnce");
        QTest::addColumn<bool>("click");
        QTest::newRow("one by one") << false << false << false;
        QTest::newRow("folded open, one by one, clicked") << true << false << true;
        QTest::newRow("at once, clicked") << false << true << true;
        QTest::newRow("folded open, at once") << true << true << false;
    }
    void closedOverlaysThenPlans()
    {
        QFETCH(bool, more);
        QFETCH(bool, atOnce);
        QFETCH(bool, click);
        const int rounds = qEnvironmentVariableIntValue("DOVRIN_OVERLAY_ROUNDS") > 0
                               ? qEnvironmentVariableIntValue("DOVRIN_OVERLAY_ROUNDS")
                               : 1;
        for (int round = 0; round < rounds; ++round) {
            activate();
            QVERIFY(choose(PageLabel::profile));
            ProfileFragment *profile = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((profile = testsupport::shownChild<ProfileFragment>(m_app.get())) && settled(),
                                     testsupport::kWaitLimitMs);
            QTRY_VERIFY_WITH_TIMEOUT(profile->body() == ProfileFragment::Body::content, testsupport::kWaitLimitMs);

            QList<QPointer<OverlayRoute>> opened;
            QVERIFY(openWithSpace(profile->entry(QStringLiteral("settings"))));
            opened << topRoute();
            QVERIFY(openWithSpace(shownNamed(QStringLiteral("ConfigItem"))));
            opened << topRoute();
            QWidget *ports = shownNamed(QStringLiteral("PortItem"));
            if (auto *row = qobject_cast<WatchedRow *>(ports)) ports = row->item();
            if (!ports)
                for (QWidget *w : topRoute()->findChildren<WatchedRow *>(QStringLiteral("PortItem")))
                    if (auto *row = qobject_cast<WatchedRow *>(w); row && row->item() && row->item()->isVisible())
                        ports = row->item();
            QVERIFY(openWithSpace(ports));
            opened << topRoute();
            auto *dialog = qobject_cast<PortDialog *>(topRoute()->content());
            QVERIFY(dialog);
            if (more) {
                auto *expand = dialog->findChild<QAbstractButton *>();
                for (QAbstractButton *b : dialog->findChildren<QAbstractButton *>())
                    if (b->accessibleName() == appLocalizations().more()) expand = b;
                QVERIFY(expand);
                expand->setFocus(Qt::TabFocusReason);
                press(expand, Qt::Key_Space);
                QTRY_VERIFY_WITH_TIMEOUT(dialog->isExpanded() && settled(), testsupport::kWaitLimitMs);
            }

            // Something typed in the last field shown (Tproxy once folded
            // open): the field tells its new text.
            const QList<TextField *> fields = dialog->findChildren<TextField *>();
            QVERIFY(!fields.isEmpty());
            TextField *typed = more ? fields.last() : fields.first();
            const QString before = typed->text();
            typed->input()->setFocus(Qt::TabFocusReason);
            press(typed->input(), Qt::Key_End);
            press(typed->input(), Qt::Key_1, QStringLiteral("1"));
            QTRY_COMPARE_WITH_TIMEOUT(typed->text(), before + QStringLiteral("1"), testsupport::kWaitLimitMs);

            for (int i = 0; i < 3; ++i) {
                QWidget *focus = QApplication::focusWidget();
                QVERIFY2(focus, "no focus to press Escape on");
                press(focus, Qt::Key_Escape);
                // Pressed at once: the next Escape as soon as this one took,
                // the overlay still on its way out.
                QTRY_VERIFY_WITH_TIMEOUT(opened[2 - i].isNull() || (opened[2 - i]->isClosing() && (atOnce || settled())),
                                         testsupport::kWaitLimitMs);
            }
            QVERIFY2(!topRoute(), topRoute() && topRoute()->content() ? topRoute()->content()->metaObject()->className() : "");
            const int heardBefore = m_reader->events;
            QVERIFY(choose(PageLabel::plans, click));
            auto *plans = qobject_cast<PlansFragment *>(home()->view()->currentPage());
            QVERIFY(plans);
            QTRY_COMPARE_WITH_TIMEOUT(plans->state()->phase(), PanelPageState::Phase::data, testsupport::kWaitLimitMs);
            // Gone for good, and every question about what was told meanwhile answered.
            const auto allGone = [&opened] {
                return std::all_of(opened.begin(), opened.end(), [](const QPointer<OverlayRoute> &r) { return r.isNull(); });
            };
            QTRY_VERIFY_WITH_TIMEOUT(allGone(), testsupport::kWaitLimitMs);
            // The bridge answers on the window's thread, one question at a
            // time: a busy machine under the sanitizers takes long over them,
            // and the window settles and tells of the plans after them.
            QTRY_VERIFY_WITH_TIMEOUT(settled() && m_reader->events > heardBefore, 5 * testsupport::kWaitLimitMs);
            const int mark = m_reader->mark();
            QTRY_VERIFY_WITH_TIMEOUT(m_reader->answeredAllBefore(mark), 5 * testsupport::kWaitLimitMs);
        }
    }
};

DOVRIN_TEST_MAIN(TestClosingOverlaysSpeech)
#include "tst_closing_overlays_atspi.moc"
