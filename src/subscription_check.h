#pragma once
// The subscription check after sign-in: reads the user's subscription from
// the panel, publishes whether it lets the proxy start, and keeps the one
// profile with id "data" pointing at the subscription address: created on
// the first run, downloaded again at most once a day unless forced, applied
// to the core, then every distinct proxy tested once. An invalid
// subscription removes that profile.
//
// It lives as long as the home page view that owns it: every step after a
// wait checks that it is still alive and that its host is still valid.

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>
#include <qcoro/qcorotask.h>

#include "common/completer.h"
#include "models/panel/subscription.h"
#include "models/profile.h"
#include "models/result.h"
#include "models/app_state.h"
#include "models/runtime.h"
#include "providers/subscription_status.h"

class AppController;
class CancelToken;
class TimerHandle;

// One update's downloads, whichever addresses it tries: one deadline for
// them all (the download deadline, counted from the update's start), and a
// way to end the download in progress. Each download carries its token.
class DownloadRound {
public:
    explicit DownloadRound(qint64 deadlineMs);
    ~DownloadRound();
    DownloadRound(const DownloadRound &) = delete;
    DownloadRound &operator=(const DownloadRound &) = delete;

    std::shared_ptr<CancelToken> token() const { return m_token; }
    // Ended, or past its deadline: no further address is tried.
    bool over() const;
    bool ended() const { return m_ended; }
    void end();
    // What a download that failed in this round comes to: the deadline's
    // words once it has passed, else its own.
    QString failure(const QString &error) const;

private:
    std::shared_ptr<CancelToken> m_token;
    std::shared_ptr<TimerHandle> m_timer;
    qint64 m_deadlineMs;
    qint64 m_dueMs;
    bool m_ended = false;
};

class SubscriptionCheck : public QObject {
    Q_OBJECT
public:
    static inline const QString kProfileId = QStringLiteral("data");

    // What a quiet apply came to. Only a profile the core could not read
    // is worth downloading again: without a core, or with one that did not
    // answer, a new download would not help.
    struct Applied {
        Result<Unit> result;
        bool profileUnreadable = false;
    };

    // What the check needs of the panel client and the controller. Tests
    // record them; fromController() wires the real ones.
    struct Hooks {
        std::function<bool()> hasToken;
        std::function<QCoro::Task<Result<SubscribeInfo>>()> fetchSubscribeInfo;
        // The address moved onto the panel host in use.
        std::function<QString(QString)> replaceUrl;
        // Downloads, validates and stores the profile's document; cancelling
        // the token ends the download.
        std::function<QCoro::Task<Result<Profile>>(Profile, std::shared_ptr<CancelToken>)> downloadProfile;
        // Applies the current profile without the guard; the failure comes back.
        std::function<QCoro::Task<Applied>()> applyProfileSilently;
        // False when it was not stored (nobody is signed in).
        std::function<bool(Profile)> addProfile;
        std::function<bool(Profile)> setProfile;
        std::function<QCoro::Task<Result<Unit>>(QString id)> deleteProfile;
        // An error when there is nobody left to ask (the controller is gone).
        std::function<Result<GroupList>()> currentGroups;
        // Refused, testing nothing, when the core is not connected.
        std::function<QCoro::Task<Result<Unit>>(QList<Proxy>, std::optional<QString> testUrl)> delayTest;
        // Tells the user about a failure that must not pass silently.
        std::function<void(QString)> report;
        // The owner is still on screen.
        std::function<bool()> isValid;
        std::function<void(bool)> setLoading;
        // Calls back, while the context lives, when a sign-out begins.
        std::function<void(QObject *context, std::function<void()>)> onSignOut;
        // Calls back, while the context lives, when a new core has come up.
        std::function<void(QObject *context, std::function<void()>)> onCoreBack;
        // Brings a core up unless one is connected; the failure in the
        // user's words, empty when told already.
        std::function<QCoro::Task<Result<Unit>>()> bringCoreUp;
    };
    static Hooks fromController(AppController &controller);

    explicit SubscriptionCheck(Hooks hooks, QObject *parent = nullptr);
    ~SubscriptionCheck() override;

    // The check; completes without a result and never fails.
    QCoro::Task<> run(bool forceUpdate = false);
    // Every sign-in: forced, whatever ran before.
    void onLoginSuccess();
    // Every completed payment: not forced, but past the run-once gate.
    void onPaymentSuccess();
    // Reacts to the login-success state from now on.
    void listenToSignIn();

    bool runOnce() const { return m_runOnce; }
    bool isValid() const;

    // The answer's status; stores the record. Answers whether it is valid.
    bool handleSubscriptionInfo(const SubscribeInfo &info);

    // Ends the downloads in progress; their runs end without a word.
    void endDownloads();

    // A run that a new core started again, for a load that failed for want
    // of one, is under way: completed with whether the servers came in.
    static std::optional<Completer<bool>> reloadUnderWay();

private:
    // How a load or an update ended: failed in its download (with the
    // store) or in the apply after it.
    struct Stored {
        Result<Unit> result;
        bool inApply = false;
        // Ended by endDownloads: nothing more is done or told.
        bool ended = false;
    };
    std::shared_ptr<DownloadRound> beginRound();
    QCoro::Task<Stored> loadSubscriptionProfile(QString url);
    QCoro::Task<Stored> updateSubscriptionProfile(Profile existing, QString url);
    QCoro::Task<Stored> applyStored();
    QCoro::Task<> cleanupProfiles();
    QCoro::Task<> autoTestDelay();
    QCoro::Task<Applied> applySilently();
    void setLoading(bool loading);
    bool hasValidLocalConfig() const;
    // Tells the user on screen, once per text and run, while signed in.
    void tell(SubscriptionFailure::Step step, const QString &reason);
    // A new core came up: a load left undone for want of one is run again.
    void coreBack();
    QCoro::Task<> reload(bool forced);

    Hooks m_hooks;
    bool m_runOnce = false;
    // Runs still waiting for the panel's answer, and a sign-in that joined them.
    int m_awaitingAnswer = 0;
    bool m_forceJoined = false;
    QStringList m_told;
    std::vector<std::weak_ptr<DownloadRound>> m_rounds;
    // Whether the run under way is forced, and, for a run that failed for
    // want of a core, whether it was: the new core's run is the same.
    bool m_forced = false;
    std::optional<bool> m_undoneForCore;
};

// A failure's reason as the user reads it: the core's silence and a full
// disk in the user's language, anything else as it came.
QString readableReason(const QString &reason);

// The first of each proxy name over the groups in order, and the test
// address of the first group that has proxies and one.
struct DelayTestPlan {
    QList<Proxy> proxies;
    std::optional<QString> testUrl;
};
DelayTestPlan uniqueProxies(const GroupList &groups);

// The subscription profile as the check creates it.
Profile newSubscriptionProfile(const QString &url);

// The node sheet's "Renew subscription": the panel's current address
// first, then its form on the panel host in use, then the stored address;
// from the stored address alone when the panel cannot be reached. Each
// outcome is one message: kind 0 information, 1 success, 2 error, 3 busy.
// False when it failed without a message of its own (nobody to do the
// work): the sheet then says that the renewal failed.
namespace renew {
enum Kind { info = 0, success = 1, error = 2, busy = 3 };
using Message = std::function<void(QString text, int kind)>;
QCoro::Task<bool> renewSubscription(SubscriptionCheck::Hooks hooks, Message message, std::function<bool()> mounted);
} // namespace renew
