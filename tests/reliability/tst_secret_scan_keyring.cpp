// One whole session with recognisable secrets: sign-in with a password
// against the stand-in panel, the panel's token, the subscription download
// from an address carrying its own token, start, stop and the log export.
// Then nothing the application printed, listed or wrote holds any of them,
// except where a value must be kept: the Secret Service (outside the
// sandbox) and the profile record's address.
#include "providers/state_fixture.h"
#include "support/test_support.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QUrl>

#include "application.h"
#include "common/app_path.h"
#include "common/common_print.h"
#include "common/config_scrambler.h"
#include "common/panel/api_service.h"
#include "common/panel/config_service.h"
#include "common/panel/standin_process.h"
#include "common/picker.h"
#include "common/preferences.h"
#include "controller.h"
#include "core/core_controller.h"
#include "core/core_test_helpers.h"
#include "l10n/app_localizations.h"
#include "pages/account/login_page.h"
#include "pages/home_page.h"
#include "providers/subscription_status.h"
#include "subscription_check.h"
#include "views/dashboard/dashboard_view.h"

namespace {

// The address is not one of the scanned secrets: secretsIn looks for the password and the two
// tokens, so this e-mail may appear in the output without failing the test.
const QString kEmail = QStringLiteral("scan.user@example.com");
const QString kPassword = QStringLiteral("Pw-SCAN-4471-secret");
const QString kPanelToken = QStringLiteral("AUTH-SCAN-93fd1c-token");
const QString kSubscriptionToken = QStringLiteral("SUBSCAN-5e77a2-token");

// Saves the exported log where the test looks.
class ExportDialogs : public platform::FileDialogs {
public:
    explicit ExportDialogs(QString path) : m_path(std::move(path)) {}
    QCoro::Task<std::optional<QString>> openFile(QString) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> saveFile(QString, QString) override
    {
        const QString path = m_path;
        co_return path;
    }

private:
    QString m_path;
};

// The secrets found in the text, by name.
QStringList secretsIn(const QString &text)
{
    QStringList found;
    const QList<std::pair<const char *, QString>> secrets = {
        {"password", kPassword}, {"panel token", kPanelToken}, {"subscription token", kSubscriptionToken}};
    for (const auto &[name, value] : secrets) {
        // An address may carry a secret percent-encoded, so both spellings are searched. The three
        // values here hold letters, digits and hyphens, which encoding leaves alone; a secret with
        // a slash would also be looked for with %2F in its place.
        const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(value));
        if (text.contains(value) || text.contains(encoded)) found.append(QLatin1String(name));
    }
    return found;
}

// The settings file without the profiles' addresses, which must be kept.
QString settingsWithoutProfileAddresses(const QByteArray &file)
{
    // The store keeps the config as JSON text inside a JSON string, so it takes a second parse to
    // reach the profiles and a second serialisation to put them back.
    QJsonObject store = QJsonDocument::fromJson(file).object();
    QJsonObject config = QJsonDocument::fromJson(store.value(QStringLiteral("config")).toString().toUtf8()).object();
    QJsonArray profiles = config.value(QStringLiteral("profiles")).toArray();
    for (qsizetype i = 0; i < profiles.size(); ++i) {
        // Qt's JSON values are copies: removing the key changes p alone until replace() puts it
        // back, and the same holds for the array and the config below. Only "url" goes, so a token
        // in another field of a profile is still reported.
        QJsonObject p = profiles.at(i).toObject();
        p.remove(QStringLiteral("url"));
        profiles.replace(i, p);
    }
    config.insert(QStringLiteral("profiles"), profiles);
    store.insert(QStringLiteral("config"), QString::fromUtf8(QJsonDocument(config).toJson()));
    return QString::fromUtf8(QJsonDocument(store).toJson());
}

} // namespace

// Q_OBJECT in a .cpp file needs the .moc include at the end, or the class does not link.
class TestSecretScan : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this after each test function, also after one that a failed check left early,
    // which a flush at the end of the body would miss.
    void cleanup() { store::Store::instance().flush(); }

    // The order matters: the secrets are planted in the panel before the application exists, the
    // session runs to its end, and the scan follows the log export and the saving of preferences,
    // while the saved token has not yet been cleared.
    void sessionLeavesNoSecretBehind()
    {
        StandinProcess panel;
        QVERIFY(panel.start());
        panel.pointSettingsHere();
        ConfigService::setApiBaseUrl(panel.url(QStringLiteral("/api/v1")));
        apiService().updateBaseUrl();
        {
            // Each value() returns a copy, so the edited objects are inserted back from the inside
            // out before setData hands the whole to the panel.
            QJsonObject data = panel.data().value(QStringLiteral("panel")).toObject();
            QJsonObject user = data.value(QStringLiteral("user")).toObject();
            user.insert(QStringLiteral("email"), kEmail);
            user.insert(QStringLiteral("password"), kPassword);
            user.insert(QStringLiteral("auth_data"), kPanelToken);
            data.insert(QStringLiteral("user"), user);
            QJsonObject subscribe = data.value(QStringLiteral("subscribe")).toObject();
            subscribe.insert(QStringLiteral("token"), kSubscriptionToken);
            subscribe.insert(QStringLiteral("email"), kEmail);
            // The token is part of the path, /sub/SUBSCAN-5e77a2-token?flag=clash, so whatever
            // prints or stores the address gives the token away with it.
            subscribe.insert(QStringLiteral("subscribe_url"),
                             panel.url(QStringLiteral("/sub/") + kSubscriptionToken + QStringLiteral("?flag=clash")));
            data.insert(QStringLiteral("subscribe"), subscribe);
            panel.setData(QJsonObject{{QStringLiteral("panel"), data}});
        }

        BridgeSandbox box;
        appPath().setHomeDirOverride(box.home());
        const testsupport::ScopedXdgDirs xdgDirs(box.dir.path());
        // The export goes below the sandbox directory, which is the tree the scan walks, so the
        // exported log is searched like the other files.
        const QString exported = box.dir.path() + QStringLiteral("/exported/DovrinVPN.log");
        ExportDialogs dialogs(exported);
        platform::picker().setDialogs(&dialogs);
        // The picker holds a bare pointer to a local. The guard is declared after dialogs and so
        // runs before it is destroyed, also when a failed QVERIFY returns early.
        const auto restoreDialogs = qScopeGuard([] { platform::picker().setDialogs(nullptr); });
        QStringList printed;
        commonPrint().setPrinter([&printed](const QString &line) { printed.append(line); });
        // The printer writes to printed by reference. On an early return app is destroyed first,
        // then this guard removes the printer, and only then does printed go, so a line printed
        // during teardown still has somewhere to land.
        const auto restorePrinter = qScopeGuard([] { commonPrint().setPrinter({}); });

        Config config;
        config.appSetting.locale = QStringLiteral("en");
        config.appSetting.autoCheckUpdate = false;
        config.appSetting.openLogs = true;
        config.networkProps.systemProxy = false;
        resetState(config);
        resetSubscriptionStatus();
        globalState().isPreRelease = false;
        AppLocalizations::loadForSetting(config.appSetting.locale);

        auto app = std::make_unique<Application>();
        // The spy is connected before show() so that it sees the whole start. wait() then counts
        // only a signal that arrives while it runs the event loop, here for up to 30 seconds.
        QSignalSpy initialized(app.get(), &Application::initialized);
        app->resize(900, 700);
        app->show();
        QVERIFY(initialized.wait(30000));

        // Sign in with the password, remembered.
        auto *login = app->findChild<LoginPage *>();
        QVERIFY(login);
        SignInFlow *flow = login->flow();
        QTRY_VERIFY(flow->state().configReady);
        flow->setRememberSelected(true);
        // Connected before login() because the signal may come while waitFor is still running the
        // event loop.
        QSignalSpy signedIn(flow, &SignInFlow::signedIn);
        QCoro::waitFor(flow->login(kEmail, kPassword));
        QTRY_COMPARE(signedIn.count(), 1);

        // The subscription comes down and becomes the current profile.
        QTRY_VERIFY(subscriptionStatusProvider.read().isValid);
        QTRY_VERIFY(getProfile(profilesProvider.read(), SubscriptionCheck::kProfileId).has_value());
        // The address must really hold the token; otherwise leaving it out of the settings scan
        // would prove nothing.
        QVERIFY(getProfile(profilesProvider.read(), SubscriptionCheck::kProfileId)->url.contains(kSubscriptionToken));
        QTRY_VERIFY(!groupsProvider.read().isEmpty());
        // The check ends with a latency test; a check still under way at the
        // end would be cut off mid-flight.
        auto *dashboard = app->findChild<DashboardView *>();
        QVERIFY(dashboard);
        // No delay yet and a delay of 0 both keep the wait going; any other number, a negative one
        // included, ends it.
        QTRY_VERIFY(dashboard->nodeCard()->delay().value_or(0) != 0);
        auto *home = app->findChild<HomePageView *>();
        QVERIFY(home);
        QTRY_VERIFY(!home->isLoading());

        QCoro::waitFor(app->controller()->updateStatus(true));
        QTRY_VERIFY(runTimeProvider.read().has_value());
        QCoro::waitFor(app->controller()->updateStatus(false));
        // Checked at once rather than retried: the run time must already be empty when the awaited
        // stop returns.
        QVERIFY(!runTimeProvider.read().has_value());
        QCOMPARE(QCoro::waitFor(app->controller()->exportLogs()), Result<bool>::success(true));
        QVERIFY(QFileInfo::exists(exported));
        QCoro::waitFor(app->controller()->savePreferences());

        // The session reached the panel with the token it was given.
        bool tokenSent = false;
        // The header must equal the bare token, with no scheme word before it. One matching
        // request is enough, and it shows that the token was in use during the session and so
        // could have leaked.
        for (const QJsonValue &entry : panel.log())
            tokenSent = tokenSent || StandinProcess::header(entry, QStringLiteral("authorization")) == kPanelToken;
        QVERIFY(tokenSent);

        QStringList leaks;
        // Leaks are collected, not failed on one by one, so a single run lists every place. Each
        // entry names the secret, as in "panel token in printed log", and leaves its value out of
        // the test's own output.
        const auto scan = [&leaks](const QString &where, const QString &text) {
            for (const QString &secret : secretsIn(text)) leaks.append(secret + QStringLiteral(" in ") + where);
        };
        scan(QStringLiteral("printed log"), printed.join(QLatin1Char('\n')));
        for (const Log &line : globalState().appState().logs.list()) scan(QStringLiteral("log list"), line.toString());
        // Hidden is needed because the iterator otherwise passes over names that begin with a dot.
        QDirIterator files(box.dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        // Counts the files that could be opened, so that an almost empty walk fails below instead
        // of passing for lack of anything to search.
        int scanned = 0;
        while (files.hasNext()) {
            const QString path = files.next();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) continue;
            const QByteArray bytes = file.readAll();
            ++scanned;
            if (path == preferences().filePath()) {
                // The profile record keeps the address: the scan would see it.
                QVERIFY(secretsIn(QString::fromUtf8(bytes)).contains(QStringLiteral("subscription token")));
                scan(path, settingsWithoutProfileAddresses(bytes));
                continue;
            }
            // fromUtf8 replaces invalid bytes and keeps plain ASCII, so a secret stored as text
            // inside a binary file is still found.
            scan(path, QString::fromUtf8(bytes));
            // The core's configuration is scrambled, not hidden.
            if (path == appPath().configFilePath()) scan(path, decryptConfig(QString::fromUtf8(bytes)).value_or(QString()));
        }
        QVERIFY(scanned >= 4); // settings, configuration, profile, exported log at least
        QVERIFY2(leaks.isEmpty(), qPrintable(leaks.join(QLatin1Char('\n'))));

        // The Secret Service lies outside the sandbox, so the token is cleared explicitly, and
        // only after the scan.
        QCoro::waitFor(apiService().clearSavedToken());
        app.reset();
        coreController().destroy();
    }
};

DOVRIN_TEST_MAIN(TestSecretScan)
#include "tst_secret_scan_keyring.moc"
