/*
 * Prepares what a support chat page needs and decides when that page is loaded again. Account data
 * is turned into ordered text pairs, and the setup scripts receive them in one JSON argument, so
 * the script text itself stays fixed. Each script reports back through the page event named in
 * that argument. ChatRetry holds the load state: start asks for a reload, and loaded or fail
 * records the outcome. After a failure it can arm a timer that calls start again, until the
 * attempts are used up.
 */
#include "common/chat_rules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "common/support_rules.h"
#include "common/timer_source.h"
#include "l10n/app_localizations.h"

namespace chat {

namespace {

// Pairs, not an object: a JSON object would come out with its keys sorted.
QJsonArray visitorPairs(const VisitorData &data)
{
    // The order of the pairs is kept. The Crisp script passes the list on as it is, while the
    // Chatwoot script folds it into an object.
    QJsonArray pairs;
    for (const auto &[key, value] : data) pairs.append(QJsonArray{key, value});
    return pairs;
}

// The values as one JSON object literal; JSON is valid JavaScript, and a
// literal of data runs nothing.
QString jsonLiteral(const QJsonObject &values)
{
    return QString::fromUtf8(QJsonDocument(values).toJson(QJsonDocument::Compact));
}

// Tells the bridge, from the page's own world, what happened.
const char *const kTellFunction =
    "  var tell = function (detail) {\n"
    "    window.dispatchEvent(new CustomEvent(cfg.event, {detail: JSON.stringify(detail)}));\n"
    "  };\n";

} // namespace

QString formatTraffic(qint64 bytes)
{
    // The divisor is 2^30, so 1610612736 bytes give "1.50 GB".
    return QString::number(double(bytes) / 1073741824.0, 'f', 2) + QStringLiteral(" GB");
}

QString formatExpiredAt(std::optional<qint64> seconds)
{
    // A time past every calendar date is no expiry either.
    const QString date = seconds ? support::localYearMonthDay(*seconds) : QString();
    // A missing time and a time without a calendar date both arrive here as an empty string and
    // get the same text.
    return date.isEmpty() ? appLocalizations().noExpired() : date;
}

VisitorData visitorData(const std::optional<SubscribeInfo> &subscription)
{
    VisitorData data{{QStringLiteral("platform"), QStringLiteral("Linux")}};
    // Without a subscription the platform is the only pair, so plan fields are absent and not sent
    // empty.
    if (!subscription) return data;
    const SubscribeInfo &s = *subscription;
    data << qMakePair(QStringLiteral("plan_name"), s.plan.name)
         << qMakePair(QStringLiteral("plan_id"), QString::number(s.plan.id))
         << qMakePair(QStringLiteral("expired_at"), formatExpiredAt(s.expiredAt))
         << qMakePair(QStringLiteral("transfer_enable"), formatTraffic(s.transferEnable))
         << qMakePair(QStringLiteral("used_traffic"), formatTraffic(s.usedTraffic()))
         << qMakePair(QStringLiteral("remaining_traffic"), formatTraffic(s.remainingTraffic()))
         << qMakePair(QStringLiteral("usage_percentage"),
                      QString::number(s.usagePercentage(), 'f', 2) + QLatin1Char('%'));
    if (s.resetDay) data << qMakePair(QStringLiteral("reset_day"), QString::number(*s.resetDay));
    return data;
}

QString nickname(const std::optional<UserInfo> &user)
{
    // Without a user this gives a placeholder while email() gives an empty string. The scripts
    // test both for emptiness, so such a visitor gets a name but no e-mail.
    return user ? user->email : QStringLiteral("用户");
}

QString email(const std::optional<UserInfo> &user)
{
    return user ? user->email : QString();
}

QUrl crispEmbedUrl(const QString &base, const QString &websiteId)
{
    QUrl url(base);
    // The id is encoded first, so that "a&b" becomes "a%26b" and stays one value; strict mode then
    // takes the text as already encoded. A query already present in the base is replaced.
    url.setQuery(QStringLiteral("website_id=") + QString::fromLatin1(QUrl::toPercentEncoding(websiteId)),
                 QUrl::StrictMode);
    return url;
}

std::optional<QUrl> webAddress(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // The host is tested separately because a text such as "https:page" has an accepted scheme but
    // names no server.
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        return std::nullopt;
    return url;
}

QString crispSetupScript(const QString &nickname, const QString &email, const VisitorData &data)
{
    const QJsonObject cfg{{"nickname", nickname}, {"email", email}, {"data", visitorPairs(data)},
                          {"event", QString::fromLatin1(kBridgeEvent)}};
    // The commands go into the $crisp array, which is created if it does not exist yet. The script
    // can therefore run before the Crisp client has loaded, and the client works through the queue
    // when it starts.
    return QStringLiteral("(function (cfg) {\n") + QString::fromLatin1(kTellFunction)
           + QStringLiteral(
                 "  window.$crisp = window.$crisp || [];\n"
                 "  if (cfg.nickname) window.$crisp.push(['set', 'user:nickname', [cfg.nickname]]);\n"
                 "  if (cfg.email) window.$crisp.push(['set', 'user:email', [cfg.email]]);\n"
                 "  window.$crisp.push(['set', 'session:data', [cfg.data]]);\n"
                 "  window.$crisp.push(['on', 'session:loaded', function () { tell({type: 'loaded'}); }]);\n"
                 "})(")
           + jsonLiteral(cfg) + QStringLiteral(");\n");
}

QString chatwootSetupScript(const QString &baseUrl, const QString &websiteToken, const QString &nickname,
                            const QString &email, const VisitorData &data)
{
    // Trailing slashes go because the script path is appended with its own: "base//" would
    // otherwise give three in a row.
    QString base = baseUrl;
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    const QJsonObject cfg{{"base", base},   {"token", websiteToken},         {"nickname", nickname},
                          {"email", email}, {"data", visitorPairs(data)}, {"event", QString::fromLatin1(kBridgeEvent)}};
    // The settings and both listeners are in place before the script element is added, so the
    // ready event cannot come too early to be heard. The SDK starts in onload, as its object does
    // not exist before that. A script that cannot be fetched is reported by onerror, a failure of
    // the widget itself by chatwoot:error.
    return QStringLiteral("(function (cfg) {\n") + QString::fromLatin1(kTellFunction)
           + QStringLiteral(
                 "  window.chatwootSettings = {hideMessageBubble: false, position: 'right', type: 'expanded_bubble'};\n"
                 "  window.addEventListener('chatwoot:ready', function () {\n"
                 "    if (cfg.email) window.$chatwoot.setUser(cfg.email, {email: cfg.email, name: cfg.nickname});\n"
                 "    var attributes = {};\n"
                 "    cfg.data.forEach(function (pair) { attributes[pair[0]] = pair[1]; });\n"
                 "    window.$chatwoot.setCustomAttributes(attributes);\n"
                 "    window.$chatwoot.toggle('open');\n"
                 "    tell({type: 'loaded'});\n"
                 "  });\n"
                 "  window.addEventListener('chatwoot:error', function () {\n"
                 "    tell({type: 'error', message: 'Chatwoot: ' + cfg.base});\n"
                 "  });\n"
                 "  var s = document.createElement('script');\n"
                 "  s.src = cfg.base + '/packs/js/sdk.js';\n"
                 "  s.async = true;\n"
                 "  s.onload = function () { window.chatwootSDK.run({websiteToken: cfg.token, baseUrl: cfg.base}); };\n"
                 "  s.onerror = function () { tell({type: 'error', message: s.src}); };\n"
                 "  (document.head || document.documentElement).appendChild(s);\n"
                 "})(")
           + jsonLiteral(cfg) + QStringLiteral(");\n");
}

QString loadedSetupScript()
{
    // Nothing is configured here: the script reports the page as loaded as soon as it runs.
    const QJsonObject cfg{{"event", QString::fromLatin1(kBridgeEvent)}};
    return QStringLiteral("(function (cfg) {\n") + QString::fromLatin1(kTellFunction)
           + QStringLiteral("  tell({type: 'loaded'});\n})(") + jsonLiteral(cfg) + QStringLiteral(");\n");
}

std::optional<QString> webEngineRefusal(bool root, bool sandboxDisabledByEnvironment, const QByteArray &chromiumFlags)
{
    // None means that the engine may start. Only root is held back, since Chromium does not start
    // as root with its sandbox on.
    if (!root || sandboxDisabledByEnvironment) return std::nullopt;
    for (const QByteArray &flag : chromiumFlags.split(' ')) {
        // The whole word has to match, so a longer flag with the same beginning does not count.
        // Doubled blanks only give empty pieces, which match nothing.
        if (flag == "--no-sandbox") return std::nullopt;
    }
    return QStringLiteral("the web engine does not run as root (set QTWEBENGINE_DISABLE_SANDBOX=1)");
}

// ---- ChatRetry -------------------------------------------------------------------------

ChatRetry::ChatRetry(bool automatic, QObject *parent) : QObject(parent), m_automatic(automatic) {}

ChatRetry::~ChatRetry()
{
    // The timer's callback uses this object, so it must not fire after the object is gone.
    cancelTimer();
}

void ChatRetry::cancelTimer()
{
    if (m_timer) m_timer->cancel();
    m_timer.reset();
}

bool ChatRetry::isRetryArmed() const
{
    return m_timer && m_timer->isActive();
}

void ChatRetry::start()
{
    // A second request during a load is ignored, so one load gives one reloadRequested. The
    // attempt count is left alone here, because automatic retries come through this method too.
    if (m_state == State::loading) return;
    cancelTimer();
    m_state = State::loading;
    m_error.clear();
    m_loaded = false;
    // All fields are set before the signals, so a slot that reads the object sees the new state.
    Q_EMIT changed();
    Q_EMIT reloadRequested();
}

void ChatRetry::fail(const QString &message)
{
    cancelTimer();
    m_error = message;
    m_state = State::error;
    m_loaded = false;
    // The wait grows with the count: 2000 ms after the first failure, 4000 ms after the second.
    // Once the count reaches kMaxAttempts no timer is armed and the error stays.
    if (m_automatic && m_count < kMaxAttempts) {
        ++m_count;
        m_timer = TimerSource::current().singleShot(qint64(m_count) * 2000, this, [this] {
            // The handle is dropped first, so start() has no timer to cancel and isRetryArmed() is
            // false while the new load begins.
            m_timer.reset();
            start();
        });
    }
    Q_EMIT changed();
}

void ChatRetry::retryNow()
{
    // Once the attempts are used up this does nothing. Before that, a manual retry sets the count
    // back to zero and so allows a full new series. Without automatic retries the count stays at
    // zero and this limit is not reached.
    if (m_count >= kMaxAttempts) return;
    cancelTimer();
    m_count = 0;
    m_error.clear();
    // From any state: a user who asks loads the page again.
    m_state = State::initial;
    start();
}

void ChatRetry::loaded()
{
    // A report that comes after a failure, or a second one for the same load, is ignored. The
    // state remains loading and m_loaded alone marks success, so a later fail() can still turn it
    // into an error.
    if (m_state != State::loading || m_loaded) return;
    m_loaded = true;
    Q_EMIT changed();
}

QString ChatRetry::retryLabel() const
{
    // The label names the coming attempt: with a count of 1 it shows 2. It is empty at the same
    // limit at which retryNow stops responding.
    if (m_count < kMaxAttempts) return appLocalizations().retryWithCount(m_count + 1, kMaxAttempts);
    return QString();
}

} // namespace chat
