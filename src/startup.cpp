#include "startup.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QPalette>
#include <QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include "common/app_path.h"
#include "common/common_print.h"
#include "common/panel/request.h"
#include "common/preferences.h"
#include "common/window.h"
#include "common/yaml_writer.h"
#include "core/core_controller.h"
#include "l10n/app_localizations.h"
#include "state.h"

namespace startup {

namespace {

struct StoredDocument {
    QByteArray text;
    QJsonObject json;
};

std::optional<StoredDocument> storedObject(Preferences &store, const QString &key, const QString &failureText)
{
    const std::optional<QString> text = store.getString(key);
    if (!text) return std::nullopt;
    QJsonParseError error{};
    const QByteArray bytes = text->toUtf8();
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        commonPrint().log(failureText + error.errorString(), LogLevel::warning);
        return std::nullopt;
    }
    return StoredDocument{bytes, doc.object()};
}

} // namespace

LoadedSettings loadSettings(Preferences &store)
{
    LoadedSettings out;
    // A store that did not open hides whatever settings it holds.
    const bool present = !store.isInit() || store.getString(QStringLiteral("config")).has_value();
    if (const auto stored = storedObject(store, QStringLiteral("config"), QStringLiteral("读取Config失败: "))) {
        try {
            out.config = Config::compatibleFromJson(stored->json);
            if (const auto written = yaml::Node::fromJsonText(stored->text)) out.config = out.config.withOrderFrom(*written);
        } catch (const json::JsonError &e) {
            commonPrint().log(QStringLiteral("读取Config失败: ") + e.message(), LogLevel::warning);
            out.unreadable = true;
        }
    } else {
        out.unreadable = present;
    }

    if (const auto legacy = storedObject(store, QStringLiteral("clash_config"), QStringLiteral("读取ClashConfig失败: "))) {
        try {
            // The migrated document still lacks the profiles of an unreadable
            // one: it stays unreadable for the tidy-up.
            const std::optional<yaml::Node> written = yaml::Node::fromJsonText(legacy->text);
            ClashConfig patch = ClashConfig::fromJson(legacy->json);
            if (written) patch = patch.withOrderFrom(*written);
            out.config = out.config.with(&Config::patchClashConfig, patch);
            store.remove(QStringLiteral("clash_config"));
            store.setString(QStringLiteral("config"), QString::fromUtf8(out.config.toJsonText()));
        } catch (const json::JsonError &e) {
            commonPrint().log(QStringLiteral("读取ClashConfig失败: ") + e.message(), LogLevel::warning);
        }
    }
    return out;
}

QColor accentColor()
{
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        const QColor accent = QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight);
        if (accent.isValid() && accent.alpha() > 0) return accent;
    }
    return QColor::fromRgba(kFallbackAccent);
}

QStringList unownedProfileEntries(const QString &profilesDir, const QString &providersDir, const QStringList &ids)
{
    QStringList out;
    const auto scan = [&](const QString &dir, bool skipProviders) {
        const QFileInfoList entries =
            QDir(dir).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
        for (const QFileInfo &entry : entries) {
            if (skipProviders && entry.absoluteFilePath().contains(QLatin1String("providers"))) continue;
            if (!ids.contains(entry.completeBaseName())) out.append(entry.absoluteFilePath());
        }
    };
    scan(profilesDir, true);
    scan(providersDir, false);
    return out;
}

QCoro::Task<> shakingStore(CoreController &core, QStringList ids)
{
    const QString profiles = appPath().profilesPath();
    const QString providers = appPath().getProvidersRootPath();
    const QStringList owned = ids;
    auto listing = QtConcurrent::run([profiles, providers, owned] { return unownedProfileEntries(profiles, providers, owned); });
    const QStringList stale = co_await listing;
    for (const QString &path : stale) {
        const QString target = path;
        co_await core.deleteFile(target);
    }
}

QCoro::Task<bool> initApp(int version, platform::Window &window, std::function<CoreController &()> core)
{
    GlobalState &state = globalState();
    state.isPreRelease = false;
    AppState app;
    app.version = version;
    state.setAppState(app);
    state.accentColor = accentColor();

    const LoadedSettings settings = loadSettings(preferences());
    state.setConfig(settings.config);
    AppLocalizations::loadForSetting(settings.config.appSetting.locale);
    // Subscription downloads carry the user's global User-Agent when set.
    request().setUserAgentProvider([] { return globalState().ua(); });

    const platform::WindowGeometry geometry = platform::WindowGeometry::from(settings.config.windowProps);
    const bool owner = co_await window.init(geometry);
    if (!owner) co_return false;

    QStringList ids;
    for (const Profile &p : settings.config.profiles) ids.append(p.id);
    // Defaults that stand in for an unreadable document own nothing: deleting
    // on their account would throw away every profile.
    if (!settings.unreadable) shakingStore(core(), ids);
    co_return true;
}

} // namespace startup
