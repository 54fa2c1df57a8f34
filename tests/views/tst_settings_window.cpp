// The real window against the stand-in core: a setting changed on the
// basic configuration page reaches the core and is still set after the
// application starts again; a geo file is downloaded from an address on
// this machine; the logs page shows the core's lines. With DOVRIN_SHOT_DIR
// set, every settings page is drawn wide and narrow, light and dark, and in
// Russian and Japanese.
#include "providers/state_fixture.h"
#include "settings_pages_table.h"
#include "support/controller_fixture.h"
#include "support/fixtures.h"
#include "support/test_support.h"

#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QVBoxLayout>

#include "application.h"
#include "common/app_path.h"
#include "common/preferences.h"
#include "controller.h"
#include "core/core_controller.h"
#include "core/core_test_helpers.h"
#include "l10n/app_localizations.h"
#include "manager/status_manager.h"
#include "manager/status_queue.h"
#include "pages/page_routes.h"
#include "startup.h"
#include "views/added_rules_view.h"
#include "views/advanced_config_view.h"
#include "views/application_setting_view.h"
#include "views/config_view.h"
#include "views/developer_view.h"
#include "views/dns_view.h"
#include "views/editor_page.h"
#include "views/logs_view.h"
#include "views/resources_view.h"
#include "views/scripts_view.h"
#include "views/setting_row.h"
#include "views/theme_view.h"
#include "views/tools_view.h"
#include "widgets/animated_boxes.h"
#include "widgets/cards.h"
#include "widgets/list_item.h"
#include "widgets/overlay.h"
#include "widgets/page_stack.h"
#include "widgets/sheets.h"
#include "widgets/theme.h"

namespace {

// What the stand-in core holds now.
QJsonObject swCoreConfig()
{
    const QJsonObject command{{"cmd", "config"}};
    const QString text = QString::fromUtf8(QJsonDocument(command).toJson(QJsonDocument::Compact));
    const std::optional<ActionResult> r = QCoro::waitFor(coreService().invoke(ActionMethod::message, text, testsupport::kWaitLimitMs));
    if (!r) return {};
    return QJsonDocument::fromJson(r->data.toString().toUtf8()).object();
}

// Serves one file at /geoip.dat on loopback; anything else is 404.
class SwGeoServer : public QTcpServer {
public:
    explicit SwGeoServer(QByteArray body) : m_body(std::move(body))
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    const QByteArray request = s->readAll();
                    const bool found = request.startsWith("GET /geoip.dat ");
                    const QByteArray body = found ? m_body : QByteArray("missing");
                    s->write((found ? QByteArray("HTTP/1.1 200 OK\r\n") : QByteArray("HTTP/1.1 404 Not Found\r\n")) +
                             "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    s->disconnectFromHost();
                });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
        listen(QHostAddress::LocalHost, 0);
    }
    QString url(const QString &path) const { return QStringLiteral("http://127.0.0.1:%1/%2").arg(serverPort()).arg(path); }

private:
    QByteArray m_body;
};

Config swConfig()
{
    Config config = testsupport::windowTestConfig();
    config.appSetting.openLogs = true;
    return config;
}

std::unique_ptr<Application> swStart()
{
    auto app = std::make_unique<Application>();
    QSignalSpy initialized(app.get(), &Application::initialized);
    app->resize(1200, 800);
    app->show();
    if (!initialized.wait(30000)) return nullptr;
    return app;
}

// Opens a page the way the hub opens it, in the window's side sheet.
QWidget *swOpen(Application *app, ListItem *entry)
{
    OverlayHost *host = OverlayHost::of(app);
    const QPointer<OverlayRoute> before = host->topRoute();
    entry->tap();
    const bool opened = QTest::qWaitFor(
        [&] {
            OverlayRoute *top = host->topRoute();
            return top && top != before.data() && top->content() && top->animation()->value() == 1.0;
        },
        testsupport::kWaitLimitMs);
    return opened ? host->topRoute()->content() : nullptr;
}

// Closes the top sheet and waits until it has gone.
void swPopTop(Application *app)
{
    OverlayHost *host = OverlayHost::of(app);
    const QPointer<OverlayRoute> top = host->topRoute();
    host->popTop();
    QTRY_VERIFY(host->topRoute() != top.data() || !top);
}

void swShoot(QWidget *w, const QString &name)
{
    const QString dir = qEnvironmentVariable("DOVRIN_SHOT_DIR");
    if (dir.isEmpty()) return;
    QVERIFY(w->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
}

// Waits until what the window shows has settled: the overlay on top (a
// sheet or a dialog), if any, has finished coming in, and the window is
// drawn alike on two turns of the loop running (layouts that take more
// than one turn, a list that scrolls to its end, have done so).
bool swSettled(QWidget *window)
{
    OverlayHost *host = OverlayHost::of(window);
    QImage last;
    return QTest::qWaitFor(
        [&] {
            OverlayRoute *top = host ? host->topRoute() : nullptr;
            if (top && top->animation()->status() != AnimationController::Status::completed) return false;
            testsupport::turnLoop();
            const QImage now = window->grab().toImage();
            const bool same = now == last;
            last = now;
            return same;
        },
        testsupport::kWaitLimitMs);
}

// Closes every overlay and waits until they have gone.
void swCloseAll(QWidget *window)
{
    OverlayHost *host = OverlayHost::of(window);
    while (host->popTop()) {}
    QTRY_VERIFY(host->routes().isEmpty());
}

} // namespace

class TestSettingsWindow : public QObject {
    Q_OBJECT
    // One sandbox for the process: the bridge keeps its socket path, and the
    // preference store its file, for the life of the process.
    std::unique_ptr<BridgeSandbox> m_box;

private Q_SLOTS:
    void initTestCase()
    {
        m_box = std::make_unique<BridgeSandbox>();
        appPath().setHomeDirOverride(m_box->home());
        m_box->writeFile(QStringLiteral("home/profiles/data.yaml"), testsupport::coreFixture(QStringLiteral("profile.yaml")));
    }
    void cleanupTestCase()
    {
        coreController().destroy();
        m_box.reset();
    }
    void cleanup() { store::Store::instance().flush(); }

    void settingReachesTheCoreAndSurvivesARestart()
    {
        resetState(swConfig());
        globalState().isPreRelease = false;
        const testsupport::ScopedXdgDirs xdgDirs(m_box->dir.path());
        AppLocalizations::loadForSetting(QStringLiteral("en"));

        auto app = swStart();
        QVERIFY(app);
        QTRY_VERIFY(!swCoreConfig().isEmpty());
        QCOMPARE(swCoreConfig().value("allow-lan").toBool(), false);

        // The hub, then the basic configuration in its side sheet.
        QVERIFY(app->pushNamed(QStringLiteral("/tools")));
        auto *hub = qobject_cast<ToolsView *>(app->navigator()->topPage());
        QVERIFY(hub);
        QWidget *config = swOpen(app.get(), hub->entries()[2]);
        QVERIFY(config);
        auto *allowLan = config->findChild<WatchedRow *>(QStringLiteral("AllowLanItem"));
        QVERIFY(allowLan && allowLan->item());
        QTest::mouseClick(allowLan->item()->switchWidget(), Qt::LeftButton);
        QVERIFY(patchClashConfigProvider.read().allowLan);
        // After the debounce the core is told with "updateConfig".
        QTRY_VERIFY(swCoreConfig().value("allow-lan").toBool());
        // And the settings are saved after theirs.
        const QString prefs = appPath().sharedPreferencesPath();
        auto savedAllowLan = [&prefs] {
            Preferences onDisk(prefs);
            return startup::loadSettings(onDisk).config.patchClashConfig.allowLan;
        };
        QTRY_VERIFY(savedAllowLan());

        app.reset();
        // The core process lives on (the bridge serves one per process):
        // make it forget, so only the new start can tell it again.
        QCoro::waitFor(coreService().invoke(ActionMethod::updateConfig, QStringLiteral("{\"allow-lan\":false}"), testsupport::kWaitLimitMs));
        QVERIFY(!swCoreConfig().value("allow-lan").toBool());

        // A new start reads the saved settings and hands them to a new core.
        resetState(Config{});
        QVERIFY(!patchClashConfigProvider.read().allowLan);
        Preferences onDisk(prefs);
        resetState(startup::loadSettings(onDisk).config);
        QVERIFY(patchClashConfigProvider.read().allowLan);
        app = swStart();
        QVERIFY(app);
        QTRY_VERIFY(swCoreConfig().value("allow-lan").toBool());
        app.reset();
    }

    void geoFileFromThisMachineAndLogs()
    {
        resetState(swConfig());
        globalState().isPreRelease = false;
        const testsupport::ScopedXdgDirs xdgDirs(m_box->dir.path());
        AppLocalizations::loadForSetting(QStringLiteral("en"));
        const QByteArray body(40 * 1024, 'g');
        SwGeoServer server(body);
        QVERIFY(server.isListening());

        auto app = swStart();
        QVERIFY(app);
        QVERIFY(app->pushNamed(QStringLiteral("/tools")));
        auto *hub = qobject_cast<ToolsView *>(app->navigator()->topPage());
        QVERIFY(hub && !hub->moreBlock()->entries().isEmpty());
        QWidget *resources = swOpen(app.get(), hub->moreBlock()->entries().first());
        QVERIFY(resources);
        auto *geoip = resources->findChild<GeoDataListItem *>(QStringLiteral("GEOIP"));
        QVERIFY(geoip);

        // A new address reaches the core with a new configuration, and the
        // download comes from it.
        geoip->applyUrl(server.url(QStringLiteral("geoip.dat")));
        QTRY_COMPARE(swCoreConfig().value("geox-url").toObject().value("geoip").toString(),
                     server.url(QStringLiteral("geoip.dat")));
        geoip = resources->findChild<GeoDataListItem *>(QStringLiteral("GEOIP"));
        // Held by the core a while, so the running sync can be seen.
        const QJsonObject late{{"cmd", "late"}, {"method", "updateGeoData"}, {"ms", 1500}};
        QCoro::waitFor(coreService().invoke(ActionMethod::message,
                                            QString::fromUtf8(QJsonDocument(late).toJson(QJsonDocument::Compact)), testsupport::kWaitLimitMs));
        geoip->handleUpdateGeoDataItem();
        QVERIFY(geoip->isUpdating());
        QVERIFY(!geoip->syncChip());
        QVERIFY(geoip->findChild<CommonCircleLoading *>());
        swShoot(app.get(), QStringLiteral("resources-syncing-1200-light"));
        QTRY_VERIFY(!geoip->isUpdating());
        QCOMPARE(QFileInfo(QDir(appPath().homeDirPath()).filePath(QStringLiteral("GEOIP.dat"))).size(), body.size());
        QCOMPARE(geoip->infoLabel()->text(), QStringLiteral("40KB  ·  Just now"));
        swShoot(app.get(), QStringLiteral("resources-1200-light"));
        const QJsonObject clear{{"cmd", "clear"}};
        QCoro::waitFor(coreService().invoke(ActionMethod::message,
                                            QString::fromUtf8(QJsonDocument(clear).toJson(QJsonDocument::Compact)), testsupport::kWaitLimitMs));

        // A failed download: the core's text is shown and Sync is back.
        auto *geosite = resources->findChild<GeoDataListItem *>(QStringLiteral("GEOSITE"));
        geosite->applyUrl(server.url(QStringLiteral("nothing.dat")));
        QTRY_COMPARE(swCoreConfig().value("geox-url").toObject().value("geosite").toString(),
                     server.url(QStringLiteral("nothing.dat")));
        geosite = resources->findChild<GeoDataListItem *>(QStringLiteral("GEOSITE"));
        geosite->handleUpdateGeoDataItem();
        QTRY_VERIFY(!geosite->isUpdating());
        QVERIFY(geosite->syncChip());
        QTRY_VERIFY(OverlayHost::of(app.get())->topRoute() &&
                    OverlayHost::of(app.get())->topRoute()->content() != resources);
        QStringList texts;
        for (QLabel *l : OverlayHost::of(app.get())->topRoute()->findChildren<QLabel *>()) texts << l->text();
        QVERIFY2(texts.join(' ').contains(QStringLiteral("download failed")), qPrintable(texts.join(" | ")));
        swPopTop(app.get());
        swPopTop(app.get());

        // The logs page shows what the core says.
        auto *logs = new LogsView;
        BaseNavigator::push(app->navigator(), logs);
        coreController().startLog();
        QCoro::waitFor(coreService().invoke(ActionMethod::message, QStringLiteral("{\"cmd\":\"flood\",\"rate\":2000}"), testsupport::kWaitLimitMs));
        QTRY_VERIFY(logs->model()->rowCount() > 100);
        QVERIFY(logs->model()->rowCount() <= logsProvider.read().maxLength());
        QCoro::waitFor(coreService().invoke(ActionMethod::message, QStringLiteral("{\"cmd\":\"flood\",\"rate\":0}"), testsupport::kWaitLimitMs));
        QTest::qWait(400);
        swShoot(app.get(), QStringLiteral("logs-1200-light"));

        app.reset();
    }

    // A value the core refuses: the core's own words reach the user, from a
    // new configuration and from an update of a running one.
    void coreRefusalReachesTheUser()
    {
        resetState(swConfig());
        globalState().isPreRelease = false;
        const testsupport::ScopedXdgDirs xdgDirs(m_box->dir.path());
        AppLocalizations::loadForSetting(QStringLiteral("en"));
        auto app = swStart();
        QVERIFY(app);
        QTRY_VERIFY(!swCoreConfig().isEmpty());
        auto *status = app->findChild<StatusManager *>();
        QVERIFY(status);
        QSignalSpy posted(status->queue(), &StatusQueue::posted);
        const auto shown = [&posted](const QString &text) {
            for (const QList<QVariant> &args : posted)
                if (args.value(0).value<CommonMessage>().text.contains(text)) return true;
            return false;
        };
        const auto script = [](const char *method, const QString &answer) {
            const QJsonObject command{{"cmd", "wrong"}, {"method", method}, {"data", answer}};
            QCoro::waitFor(coreService().invoke(
                ActionMethod::message, QString::fromUtf8(QJsonDocument(command).toJson(QJsonDocument::Compact)), testsupport::kWaitLimitMs));
        };

        // The DNS page stores a listen address as typed; with the override
        // on, the new configuration goes to the core, which refuses it.
        const QString setupRefusal = QStringLiteral("dns: listen address \"nowhere\": missing port");
        script("setupConfig", setupRefusal);
        overrideDnsProvider.set(true);
        patchClashConfigProvider.notifier().updateState(
            [](const ClashConfig &c) { return c.withDns(&Dns::listen, QStringLiteral("nowhere")); });
        QTRY_VERIFY(shown(setupRefusal));

        // A port the running core cannot listen on.
        const QString updateRefusal = QStringLiteral("mixed port 7000: address already in use");
        script("updateConfig", updateRefusal);
        patchClashConfigProvider.notifier().updateState(
            [](const ClashConfig &c) { return c.with(&ClashConfig::mixedPort, 7000); });
        QTRY_VERIFY(shown(updateRefusal));

        const QJsonObject clear{{"cmd", "clear"}};
        QCoro::waitFor(coreService().invoke(ActionMethod::message,
                                            QString::fromUtf8(QJsonDocument(clear).toJson(QJsonDocument::Compact)), testsupport::kWaitLimitMs));
        app.reset();
    }

    // Every settings page, for a look: wide and narrow, light and dark,
    // and in a long-word and a CJK language.
    void screenshots()
    {
        if (qEnvironmentVariable("DOVRIN_SHOT_DIR").isEmpty()) QSKIP("DOVRIN_SHOT_DIR not set");
        resetState(swConfig());
        Config c = swConfig();
        c.appSetting.developerMode = true;
        // On at 100 %: the slider is drawn live and nothing is rescaled.
        c.themeProps.textScale.enable = true;
        c.rules = {Rule::create(QStringLiteral("DOMAIN-SUFFIX,example.com,DIRECT")),
                   Rule::create(QStringLiteral("IP-CIDR,10.0.0.0/8,DIRECT,no-resolve")),
                   Rule::create(QStringLiteral("PROCESS-NAME,curl,REJECT"))};
        Script script;
        script.id = QStringLiteral("s1");
        script.label = QStringLiteral("rename");
        script.content = ScriptsView::scriptTemplate();
        c.scripts = {script};
        resetState(c);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        window.show();
        for (int i = 0; i < 30; ++i) {
            Log l;
            l.logLevel = i % 5 == 0 ? LogLevel::warning : (i % 7 == 0 ? LogLevel::error : LogLevel::info);
            l.payload = QStringLiteral("[TCP] 192.168.1.%1:5%1 --> 203.0.113.%1:443 match RuleSet(proxy) using Out[p1]").arg(i);
            l.dateTime = QStringLiteral("2026-12-14 10:00:%1").arg(i, 2, 10, QLatin1Char('0'));
            logsProvider.notifier().addLog(l);
        }
        // A wide window shows each page in the side sheet the hub opens it
        // in, a narrow one as the page itself; each is drawn in light and
        // again after a live switch to dark.
        auto setMode = [](ThemeMode mode) {
            themeSettingProvider.update([mode](const ThemeProps &t) { return t.with(&ThemeProps::themeMode, mode); });
            Theme::setApplication(Application::themeFor(themeSettingProvider.read(), Brightness::light));
        };
        auto *below = new QLabel(QStringLiteral("page below"));
        layout->addWidget(below);
        for (const QString &lang : {QStringLiteral("en"), QStringLiteral("ru"), QStringLiteral("ja")}) {
            AppLocalizations::loadForSetting(lang);
            for (const SettingsPageEntry &entry : settingsPages()) {
                for (const int width : {1200, 380}) {
                    if (lang == QLatin1String("ja") && width == 1200) continue;
                    setMode(ThemeMode::light);
                    window.resize(width, 860);
                    QCoreApplication::processEvents();
                    QWidget *page = nullptr;
                    if (width > 600) {
                        const auto build = entry.build;
                        showExtend(below, [build](QWidget *, SheetType) { return build(); }, ExtendProps{entry.sheetWidth, true});
                    } else {
                        page = entry.build();
                        layout->addWidget(page);
                        below->hide();
                    }
                    // Drawn in light, after a live switch to dark, and back.
                    for (const ThemeMode mode : {ThemeMode::light, ThemeMode::dark, ThemeMode::light}) {
                        const bool again = mode == ThemeMode::light && themeSettingProvider.read().themeMode == ThemeMode::dark;
                        setMode(mode);
                        QVERIFY(swSettled(&window));
                        swShoot(&window, QStringLiteral("%1-%2-%3-%4%5")
                                             .arg(entry.name, lang)
                                             .arg(width)
                                             .arg(enums::name(mode), again ? QStringLiteral("-again") : QString()));
                    }
                    swCloseAll(&window);
                    delete page;
                    below->show();
                }
            }
        }
        setMode(ThemeMode::light);

        // The dialogs the pages open, over their page (drawn first), in
        // light, after a live switch to dark, and back.
        struct PageDialog {
            QString name;
            std::function<QWidget *()> build;
            std::function<void(QWidget *)> open;
        };
        const QList<PageDialog> dialogs{
            {QStringLiteral("language"), [] { return new ToolsView; },
             [](QWidget *page) { page->findChild<WatchedRow *>(QStringLiteral("LocaleItem"))->item()->tap(); }},
            {QStringLiteral("keep-alive"), buildConfigPage,
             [](QWidget *page) { page->findChild<WatchedRow *>(QStringLiteral("KeepAliveIntervalItem"))->item()->tap(); }},
            {QStringLiteral("hosts"), buildConfigPage,
             [](QWidget *page) { page->findChild<WatchedRow *>(QStringLiteral("HostsItem"))->item()->tap(); }},
            {QStringLiteral("rule"), [] { return new AddedRulesView; },
             [](QWidget *page) { static_cast<AddedRulesView *>(page)->mainButton()->click(); }},
            {QStringLiteral("geo-address"), buildResourcesView,
             [](QWidget *page) { page->findChild<GeoDataListItem *>(QStringLiteral("GEOIP"))->updateUrl(); }},
            {QStringLiteral("log-detail"), [] { return new LogsView; },
             [](QWidget *page) { showCommonDialog(page, new LogDetailDialog(logsProvider.read().list().value(3))); }},
        };
        for (const QString &lang : {QStringLiteral("en"), QStringLiteral("ru")}) {
            AppLocalizations::loadForSetting(lang);
            for (const PageDialog &dialog : dialogs) {
                for (const int width : {1200, 380}) {
                    setMode(ThemeMode::light);
                    window.resize(width, 860);
                    below->hide();
                    QWidget *page = dialog.build();
                    layout->addWidget(page);
                    QVERIFY(swSettled(&window));
                    dialog.open(page);
                    for (const ThemeMode mode : {ThemeMode::light, ThemeMode::dark, ThemeMode::light}) {
                        const bool again = mode == ThemeMode::light && themeSettingProvider.read().themeMode == ThemeMode::dark;
                        setMode(mode);
                        QVERIFY(swSettled(&window));
                        swShoot(&window, QStringLiteral("dialog-%1-%2-%3-%4%5")
                                             .arg(dialog.name, lang)
                                             .arg(width)
                                             .arg(enums::name(mode), again ? QStringLiteral("-again") : QString()));
                    }
                    swCloseAll(&window);
                    delete page;
                    below->show();
                }
            }
        }
        setMode(ThemeMode::light);
        AppLocalizations::loadForSetting(QStringLiteral("en"));

        // The port dialog opened out, wide and narrow, light and dark.
        for (const int width : {1200, 380}) {
            for (const ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
                themeSettingProvider.update([mode](const ThemeProps &t) { return t.with(&ThemeProps::themeMode, mode); });
                Theme::setApplication(Application::themeFor(themeSettingProvider.read(), Brightness::light));
                QWidget *page = buildConfigPage();
                layout->addWidget(page);
                window.resize(width, 860);
                QVERIFY(swSettled(&window));
                OverlayHost *host = OverlayHost::of(&window);
                page->findChild<WatchedRow *>(QStringLiteral("PortItem"))->item()->tap();
                QTRY_VERIFY(host->topRoute() && host->topRoute()->animation()->value() == 1.0);
                auto *dialog = qobject_cast<PortDialog *>(host->topRoute()->content());
                QVERIFY(dialog);
                QTest::mouseClick(dialog->expandButton(), Qt::LeftButton);
                // Shot once opened out: the last field whole in the box.
                QWidget *viewport = dialog->scrollArea()->viewport();
                TextField *last = dialog->fields().last();
                QTRY_VERIFY(viewport->rect().contains(QRect(last->mapTo(viewport, QPoint(0, 0)), last->sizeHint())));
                QVERIFY(swSettled(&window));
                swShoot(&window, QStringLiteral("port-dialog-en-%1-%2").arg(width).arg(enums::name(mode)));
                const QPointer<OverlayRoute> top = host->topRoute();
                host->popTop();
                QTRY_VERIFY(host->topRoute() != top.data() || !top);
                delete page;
            }
        }
    }
};

DOVRIN_TEST_MAIN(TestSettingsWindow)
#include "tst_settings_window.moc"
