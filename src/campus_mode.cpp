/*
 * Switches a set of host entries in the core's DNS settings on and off. enable() takes the entries
 * from the panel's configuration or, failing that, resolves the server domains of the current
 * profile, and writes them with a record of what it pinned. disable() uses that record, kept in
 * the preferences, to take the entries out again. Both then pass the settings to the core, restart
 * it and update the subscription. Their access to the controller, files and stored pins goes
 * through Hooks, which fromController() fills for the running application.
 */
#include "campus_mode.h"

#include <QFile>
#include <QJsonDocument>
#include <QPointer>

#include "common/app_path.h"
#include "common/panel/config_service.h"
#include "common/preferences.h"
#include "controller.h"
#include "core/core_controller.h"
#include "l10n/app_localizations.h"
#include "providers/config.h"

namespace campusmode {

namespace {

// Links enable() to a later disable(), possibly in another run of the program. If the key changes,
// pins saved under the old one are no longer found and their hosts stay in the settings.
const QString kPinsKey = QStringLiteral("campusHostPins");

// Takes the hooks by reference, which holds across the await because enable() and disable() own
// their copy and await this directly. It must not be detached. Without a profile, a URL or the
// hook there is nothing to update.
QCoro::Task<> updateSubscriptionIfNeeded(const Hooks &hooks)
{
    const std::optional<Profile> profile = hooks.currentProfile();
    if (!profile || profile->url.isEmpty() || !hooks.updateProfile) co_return;
    // A failed download leaves the core running with the new settings.
    const Result<Unit> ignored = co_await hooks.updateProfile(*profile);
    Q_UNUSED(ignored);
}

// A missing hook counts as success, so the callers go on to the subscription update.
QCoro::Task<Result<Unit>> restart(const Hooks &hooks)
{
    if (!hooks.restartCore) co_return Result<Unit>::success(Unit{});
    Result<Unit> restarted = co_await hooks.restartCore();
    co_return restarted;
}

} // namespace

// Both settings are needed: with useHosts true but the DNS override off, the mode is off. enable()
// sets the two and disable() clears them.
bool isOn()
{
    return patchClashConfigProvider.read().dns.useHosts && overrideDnsProvider.read();
}

// The controller is held through a QPointer, so the hooks may outlive it. Once it has gone,
// restartCore and coreConfig report an error, while updateProfile reports success.
Hooks fromController(AppController &controller)
{
    QPointer<AppController> c(&controller);
    Hooks h;
    h.fetchConfig = []() -> QCoro::Task<Result<std::optional<RemoteConfig>>> {
        using R = Result<std::optional<RemoteConfig>>;
        const Result<RemoteConfig> fetched = co_await configService().fetchConfig();
        if (fetched.isError()) co_return R::error(fetched.message);
        // The fetched value serves as the error check; the configuration itself is read back from
        // the service and may be empty.
        co_return R::success(configService().currentConfig());
    };
    h.currentProfile = [] { return getProfile(profilesProvider.read(), currentProfileIdProvider.read()); };
    h.readProfileFile = [](Profile p) -> std::optional<QString> {
        QFile file(appPath().getProfilePath(p.id));
        if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
        return QString::fromUtf8(file.readAll());
    };
    h.coreConfig = [c](QString id) -> QCoro::Task<Result<QJsonObject>> {
        if (!c) co_return Result<QJsonObject>::error(QStringLiteral("no controller"));
        const Result<QJsonObject> config = co_await c->core().getConfig(id);
        co_return config;
    };
    h.updateClashConfig = [c] {
        if (c) c->updateClashConfigDebounce();
    };
    h.restartCore = [c]() -> QCoro::Task<Result<Unit>> {
        if (!c) co_return Result<Unit>::error(QStringLiteral("the application is closing"));
        Result<Unit> restarted = co_await c->restartCore();
        co_return restarted;
    };
    h.updateProfile = [c](Profile p) -> QCoro::Task<Result<Unit>> {
        if (!c) co_return Result<Unit>::success(Unit{});
        const Result<Unit> r = co_await c->updateProfile(p);
        co_return r;
    };
    h.loadPins = [] {
        const std::optional<QString> stored = preferences().getString(kPinsKey);
        if (!stored) return campus::Pins();
        // Text that is not valid JSON gives an empty object here rather than a failure.
        return campus::pinsFromJson(QJsonDocument::fromJson(stored->toUtf8()).object());
    };
    // An empty record removes the key, so loadPins then finds nothing stored and returns empty
    // pins.
    h.savePins = [](campus::Pins pins) {
        if (pins.isEmpty()) {
            preferences().remove(kPinsKey);
            return;
        }
        preferences().setString(kPinsKey, QString::fromUtf8(QJsonDocument(campus::pinsToJson(pins)).toJson(QJsonDocument::Compact)));
    };
    return h;
}

// Scans the profile's file first and asks the core for its parsed configuration if the file is
// missing, blank or yields no domains. Failure of both gives an empty list, which enable() turns
// into a message.
QCoro::Task<QStringList> extractServerDomains(Hooks hooks, Profile profile)
{
    const std::optional<QString> text = hooks.readProfileFile ? hooks.readProfileFile(profile) : std::nullopt;
    if (text && !text->trimmed().isEmpty()) {
        const QStringList scanned = campus::parseDomainsFromYaml(*text);
        if (!scanned.isEmpty()) co_return QStringList(scanned);
    }
    if (!hooks.coreConfig) co_return QStringList();
    const Result<QJsonObject> parsed = co_await hooks.coreConfig(profile.id);
    if (parsed.isError()) co_return QStringList();
    co_return campus::domainsFromCoreConfig(*parsed.data);
}

// Errors up to the writing of the settings leave them as they were. A failed restart is returned
// with the new settings already written, and the subscription update is skipped.
QCoro::Task<Result<Unit>> enable(Hooks hooks)
{
    using R = Result<Unit>;
    const Result<std::optional<RemoteConfig>> config = co_await hooks.fetchConfig();
    if (config.isError()) co_return R::error(config.message);
    campus::HostMap pairs;
    if (config.data->has_value()) pairs = campus::parseHostLines((*config.data)->campusHosts);

    // The panel's entries win: if it sends even one valid pair, the profile's domains are not
    // looked at.
    if (pairs.isEmpty()) {
        const std::optional<Profile> profile = hooks.currentProfile();
        if (profile) {
            const QStringList domains = co_await extractServerDomains(hooks, *profile);
            if (domains.isEmpty()) co_return R::error(QStringLiteral("未能从配置文件中提取到有效域名"));
            pairs = co_await campus::buildHostsFromDomains(domains, hooks.lookup);
            if (pairs.isEmpty()) co_return R::error(QStringLiteral("域名IP解析失败，请检查网络连接"));
        }
    }
    // Reached with no pairs only when there is no current profile, as the branch above returns its
    // own errors.
    if (pairs.isEmpty()) co_return R::error(appLocalizations().noFoundSubscription());

    // Applied to the value at the moment of writing, so nothing changed
    // meanwhile is lost.
    const campus::Pins earlier = hooks.loadPins ? hooks.loadPins() : campus::Pins();
    campus::Pins written;
    // The callback fills written, which is saved right after, so it has to run before
    // updateState() returns. The earlier pins go in too, so that enabling twice takes the first
    // record into account.
    patchClashConfigProvider.notifier().updateState([&](const ClashConfig &c) {
        const campus::Pinned pinned = campus::addPins(c.hosts, pairs, earlier);
        written = pinned.pins;
        return c.withDns(&Dns::useHosts, true).with(&ClashConfig::hosts, pinned.hosts);
    });
    if (hooks.savePins) hooks.savePins(written);
    // Set before the core is told, so the update and the restart find both halves of the mode in
    // place.
    overrideDnsProvider.set(true);

    if (hooks.updateClashConfig) hooks.updateClashConfig();
    const Result<Unit> restarted = co_await restart(hooks);
    if (restarted.isError()) co_return restarted;
    co_await updateSubscriptionIfNeeded(hooks);
    co_return R::success(Unit{});
}

QCoro::Task<Result<Unit>> disable(Hooks hooks)
{
    // Read before savePins() empties the record below. The hosts are removed by this record rather
    // than by clearing the whole map.
    const campus::Pins pins = hooks.loadPins ? hooks.loadPins() : campus::Pins();
    patchClashConfigProvider.notifier().updateState([&](const ClashConfig &c) {
        return c.withDns(&Dns::useHosts, false).with(&ClashConfig::hosts, campus::removePins(c.hosts, pins));
    });
    if (hooks.savePins) hooks.savePins(campus::Pins());
    overrideDnsProvider.set(false);

    if (hooks.updateClashConfig) hooks.updateClashConfig();
    const Result<Unit> restarted = co_await restart(hooks);
    if (restarted.isError()) co_return restarted;
    co_await updateSubscriptionIfNeeded(hooks);
    co_return Result<Unit>::success(Unit{});
}

} // namespace campusmode
