#pragma once
// AppController carries out every action of the user and every reaction to
// the core: start-up, starting and stopping the proxy, applying profiles and
// settings, profiles, groups and proxies, settings switches, logs, the update
// check and the orderly exit. Views and managers call it; it is the only
// caller of the core bridge besides start-up and the event paths.

#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QUrl>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

#include "common/completer.h"
#include "common/panel/http_client.h"
#include "common/panel/request.h"
#include "common/picker.h"
#include "common/profile_store.h"
#include "common/system.h"
#include "common/real_config.h"
#include "common/tray.h"
#include "models/runtime.h"
#include "models/selector.h"

class CoreController;

class Preferences;

class AppController : public QObject {
    Q_OBJECT
public:
    // Everything the controller needs of the desktop, the panel client and
    // the interface. Tests replace them with recording fakes; the
    // application wires the real services (see defaultServices()).
    struct Services {
        // Panel client.
        std::function<QCoro::Task<>()> loadSavedToken;
        // Forgets the panel token and the remembered e-mail, password and
        // sign-in options.
        std::function<QCoro::Task<>()> clearSavedToken;
        // Empties the signed-in user's records.
        std::function<void()> clearAccountCache;
        std::function<void()> disposePanel;
        // Someone is signed in (the panel client holds a token); none: always.
        std::function<bool()> signedIn;
        std::function<QCoro::Task<std::optional<UpdateRelease>>()> checkForUpdate;
        std::function<QCoro::Task<HttpResult>(QString url, std::shared_ptr<CancelToken> cancel)> download;
        // Desktop.
        // Asks for the administrator password unless the core has the
        // rights already; calls back once the password is given.
        std::function<QCoro::Task<platform::AuthorizeOutcome>(std::function<void()> passwordGiven)> authorizeCore;
        // Whether the core has the rights, asking nothing.
        std::function<QCoro::Task<bool>()> coreIsAuthorised;
        std::function<QCoro::Task<>()> showWindow;
        // Hides the window to the tray, or minimises it where the desktop
        // has no tray.
        std::function<QCoro::Task<>()> systemBack;
        std::function<void(int code)> exitProcess;
        std::function<QCoro::Task<>(platform::TrayInput)> updateTray;
        std::function<QCoro::Task<>(bool)> updateAutoLaunch;
        std::function<QCoro::Task<bool>()> stopSystemProxy;
        std::function<QCoro::Task<platform::SavedFile>(QString name, QByteArray bytes)> saveFile;
        std::function<bool(QUrl)> openUrl;
        std::function<QString()> localIpAddress;
        // Interface: message dialog (true confirm, false cancel, none
        // dismissed), notices, status messages, snack bars, update dialog.
        std::function<QCoro::Task<std::optional<bool>>(QString title, QString message)> showMessage;
        std::function<void(QString)> showNotifier;
        std::function<void(QString)> showStatus;
        std::function<void(QString)> showSnackBar;
        std::function<QCoro::Task<std::optional<bool>>(QString body, QString platform, QString version)>
            showUpdateDialog;
        // Localized texts the controller shows, with the arguments of the
        // texts that take some.
        std::function<QString(QString key, QStringList arguments)> text;
    };

    AppController(CoreController &core, Services services, QObject *parent = nullptr);
    ~AppController() override;

    // Core life cycle and start/stop.
    QCoro::Task<> init();
    // A start that cannot bring the core up, whose configuration the core
    // refuses, or whose listener does not start, ends stopped: the reason
    // told once (the core's status message, the guard's notice or
    // coreNotListening), the desktop proxy never switched on.
    // A stop takes the proxy down at once (the desktop proxy follows) and
    // only then tells the core, however long that takes.
    QCoro::Task<> updateStatus(bool start);
    // Reconnects and re-initialises a core whose connection is gone, or
    // that does not answer the cheap question (an idle core that froze);
    // the failure, already told, comes back.
    QCoro::Task<Result<Unit>> tryStartCore();
    // What the first action that needs a core does when none is running
    // (the dashboard's control, the renewal): a new one is brought up. A
    // connected core that let such an action go unanswered is replaced.
    // The failure comes back in the user's words, empty when told already.
    QCoro::Task<Result<Unit>> bringCoreUp();
    // The core died under a running proxy (the core manager saw it go): it
    // is brought back the way a start brings back a dead core and the proxy
    // goes on; when it cannot be, the proxy stops, and with it the desktop
    // proxy, and the user reads why. `tell` announces the crash, in the
    // words of `notice` when given.
    QCoro::Task<> recoverCore(QString message, bool tell, QString notice = {});
    // A core brought back after a crash that dies again within this time
    // is not brought back again until the next start by the user: it dies
    // of what it is given and would die after every restart.
    static constexpr qint64 kCrashRestartSpacingMs = 60'000;
    // The failure comes back to the caller in the user's words; an empty
    // message means it was already shown (the core's own status message, or
    // the recovery's). A new core that connects and is then lost (it stops
    // answering or dies) under a running proxy is recovered as a crash
    // under a running proxy is; any other failure stops a running proxy.
    QCoro::Task<Result<Unit>> restartCore();
    // Silent: no loading overlay, nothing shown, the failure comes back.
    // Otherwise guarded: shown as a notice, and still given back.
    QCoro::Task<Result<Unit>> applyProfile(bool silence = false);
    void applyProfileDebounce(bool silence = false);
    QCoro::Task<> setupClashConfig();
    QCoro::Task<> updateClashConfig();
    void updateClashConfigDebounce();
    void handleChangeProfile();
    QCoro::Task<bool> updateRunTime();
    QCoro::Task<bool> updateTraffic();
    QCoro::Task<> handleExit();

    // Runs an action; a failure is logged and shown, and gives false.
    // needLoading switches the loading overlay on and always shows a notice.
    QCoro::Task<bool> safeRun(const std::function<QCoro::Task<Result<Unit>>()> &action, bool needLoading = false,
                              bool silence = true, const std::optional<QString> &title = std::nullopt);

    // Profiles, groups, proxies and delays.
    QCoro::Task<> updateGroups();
    void updateGroupsDebounce();
    QCoro::Task<Result<Unit>> updateProviders();
    QCoro::Task<> changeProxy(const QString &groupName, const QString &proxyName);
    void changeProxyDebounce(const QString &groupName, const QString &proxyName);
    void updateCurrentSelectedMap(const QString &groupName, const QString &proxyName);
    void updateCurrentGroupName(const QString &groupName);
    std::optional<QString> getCurrentGroupName() const;
    void setDelay(const Delay &delay);
    qint64 addSortNum();
    void changeMode(Mode mode);
    // False, storing nothing, for the subscription profile while nobody is
    // signed in or a sign-out is under way.
    bool addProfile(const Profile &profile);
    bool setProfile(const Profile &profile);
    QCoro::Task<Result<Unit>> updateProfile(const Profile &profile);
    QCoro::Task<> autoUpdateProfiles();
    QCoro::Task<> deleteProfile(const QString &id);
    // deleteProfile that says whether the profile's file is gone.
    QCoro::Task<Result<Unit>> removeProfile(const QString &id);
    // Downloads, validates and stores a profile; the updated record.
    // Cancelling the token ends the download.
    QCoro::Task<Result<Profile>> downloadProfile(const Profile &profile, std::shared_ptr<CancelToken> cancel = nullptr);
    QCoro::Task<Result<Unit>> clearEffect(const QString &id);

    // The one sign-out: ends every download of the subscription profile,
    // whichever road started it, removes that profile ("data") and its
    // files, forgets the token and the remembered credentials, empties the
    // account records and rebuilds the tray, so the next sign-in never sees
    // the previous account. Nothing stores the subscription profile from
    // its start on while nobody is signed in. A sign-out by the user also records that nobody
    // signed in ("hasLoggedInBefore" false); a password change keeps it.
    enum class SignOutReason { logout, passwordChanged };
    QCoro::Task<> signOut(SignOutReason reason);
    static inline const QString kSubscriptionProfileId = QStringLiteral("data");

    // Settings, tray, logs, update check, back and exit.
    QCoro::Task<> updateTray();
    void updateAutoLaunch();
    void updateSystemProxy();
    void updateTun();
    // The user turns TUN on or off. Turning it on may ask for the password
    // once more, also when it is wanted already but not in effect.
    void requestTun(bool on);
    QCoro::Task<> savePreferences();
    void savePreferencesDebounce();
    QCoro::Task<> handleClear();
    void addLog(const Log &log);
    // True when written, false when the user cancelled; the failure's text
    // when the file could not be written.
    QCoro::Task<Result<bool>> exportLogs();
    QCoro::Task<> updateLocalIp();
    void updateViewSize(const QSizeF &size);
    void toPage(PageLabel label);
    void backBlock();
    void unBackBlock();
    QCoro::Task<> handleBackOrExit();
    QCoro::Task<> autoCheckUpdate();
    QCoro::Task<> checkUpdateResultHandle(std::optional<UpdateRelease> info, bool isUser = false);

    // The set-up of the core's configuration (the real configuration builder).
    QCoro::Task<QString> setupConfig(const ClashConfig &patch, const SetupState &state,
                                     std::function<void()> preloadInvoke = {});
    QCoro::Task<Result<yaml::Map>> makeRealConfig(const ClashConfig &patch, const SetupState &state);
    // Hands the heap's freed pages back to the system (glibc keeps them).
    static void releaseFreedMemory();
    static constexpr qint64 kReleaseQuietMs = 1000;

    // The start-up check of the preference store: when it did not open the
    // user is asked whether to clear it, and the application exits. False
    // in that case.
    QCoro::Task<bool> handlePreference(Preferences &store);

    CoreController &core() { return m_core; }
    const Services &services() const { return m_services; }

    // The real desktop, panel and interface services.
    static Services defaultServices();

Q_SIGNALS:
    // A new configuration file was written for the core.
    void configWritten();
    // A sign-out begins: downloads for the account end now.
    void signingOut();
    // The core could not read the stored profile of this id: an apply
    // failed for the profile itself, not for a missing or silent core.
    void profileUnreadable(const QString &id);
    // A new core came up and was set up, on whatever road (a start, a
    // restart, a recovery, the dashboard's control, a renewal).
    void coreBroughtBack();

private:
    // "" when the core came up, else why not; told as the core's status
    // message unless tellFailure is false.
    QCoro::Task<QString> connectCore(bool tellFailure = true);
    QCoro::Task<Result<Unit>> initCore(bool silentApply = false);
    QCoro::Task<> initStatus();
    // A failure to connect comes back with an empty message when it was
    // told, with its text when not.
    // connected, when given, tells whether the new core came up at all.
    QCoro::Task<Result<Unit>> reconnectCore(bool silentApply, bool tellFailure = true, bool *connected = nullptr);
    QCoro::Task<Result<Unit>> connectAndSetUp(bool silentApply, bool tellFailure, bool *connected);
    // The core's listener, as the update cycle's start asks for it.
    QCoro::Task<bool> startListening();
    QString notListening() const;
    // A failed traffic sample ends its pass; false.
    bool sampleFailed(const QString &why);
    QCoro::Task<Result<Unit>> recoverLostRestart();
    QCoro::Task<> stopAfterCrash(QString reason);
    // The stopped state, at once: run time, traffic and the update cycle
    // gone, and answers still on their way for the run that ended dropped.
    void dropRun();
    // The connected core froze (CoreService::stoppedAnswering).
    void coreStoppedAnswering(qint64 silentMs);
    // A "no answer" failure of a call a frozen core left waiting.
    bool toldAlready(const QString &message) const;
    // Waits one turn of the event loop: what the code that woke this
    // coroutine does next (a crash handler starting a recovery) is done.
    static QCoro::Task<> nextTurn();
    // Runs a step under safeRun with the loading overlay; the step's result.
    QCoro::Task<Result<Unit>> runGuarded(QCoro::Task<Result<Unit>> (AppController::*step)());
    QCoro::Task<Result<Unit>> doApplyProfile();
    QCoro::Task<Result<Unit>> doSetupClashConfig();
    QCoro::Task<Result<Unit>> doUpdateClashConfig();
    QCoro::Task<Result<bool>> requestAdmin(bool enable);
    // A download of the subscription profile ends at a sign-out: the token
    // given (or a new one) is ended then. Others keep the token given.
    std::shared_ptr<CancelToken> accountToken(const Profile &profile, std::shared_ptr<CancelToken> given);
    bool mayStore(const Profile &profile) const;
    void notify(const QString &text);
    QString tr(const QString &key, const QStringList &arguments = {}) const;

    CoreController &m_core;
    Services m_services;
    ProfileStore m_profiles;
    // When the core was last brought back after a crash (monotonic), since
    // the user last started the proxy.
    std::optional<qint64> m_lastCrashRestartMs;
    bool m_recovering = false;
    // Completed with its outcome (the proxy runs on a new core) when the
    // recovery under way ends; a restart that lost its core waits on it.
    Completer<bool> m_recovered;
    // How long the last core stopped for silence had been silent, 0 when
    // the last core lost was not (for the words of a recovery).
    qint64 m_lastSilenceMs = 0;
    // A frozen core was stopped and told; no new core has connected since.
    bool m_frozenTold = false;
    // Why the core being brought back was lost meanwhile (it died, or
    // stopped answering); the recovery fails with it.
    std::optional<QString> m_lostWhileRecovering;
    bool m_exiting = false;
    // Grows with every stop: an answer fetched for an earlier run is dropped.
    quint64 m_run = 0;
    // Traffic samples fail since the last that came through (told once).
    bool m_sampleFailing = false;
    // The core answered the last request to start its listener.
    bool m_listenerAnswered = true;
    // A core being brought up (a restart, a recovery): a start waits for it.
    struct BringingUp {
        quint64 seq = 0;
        Completer<Result<Unit>> done;
    };
    std::optional<BringingUp> m_bringingUp;
    quint64 m_bringUps = 0;
    // The password is asked once per start of the application and once each
    // time the user turns TUN on; a refusal or failure ends it until then.
    bool m_tunMayAsk = true;
    // The password question while it is open: callers that need it then
    // share its answer rather than ask again.
    std::optional<Completer<platform::AuthorizeOutcome>> m_tunQuestion;
    // The apply on its way and the state it applies: an apply of the same
    // state meanwhile waits for its outcome instead of loading it again.
    struct RunningApply {
        quint64 run = 0;
        SetupState state;
        bool guarded = false;
        Completer<Result<Unit>> done;
    };
    std::optional<RunningApply> m_applying;
    quint64 m_applyRuns = 0;
    // The subscription profile's downloads under way, and a sign-out under way.
    std::vector<std::weak_ptr<CancelToken>> m_accountDownloads;
    bool m_signingOut = false;
};

