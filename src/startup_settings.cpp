#include "startup_settings.h"

#include <QJsonDocument>

#include "common/common_print.h"
#include "common/preferences.h"
#include "common/yaml_writer.h"

namespace startup {

namespace {

QString g_keptAside;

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

LoadedSettings readSettings(Preferences &store)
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
            out.migrated = true;
        } catch (const json::JsonError &e) {
            commonPrint().log(QStringLiteral("读取ClashConfig失败: ") + e.message(), LogLevel::warning);
        }
    }
    return out;
}

void settleSettings(Preferences &store, LoadedSettings &settings)
{
    // The next save would replace the user's document with the defaults.
    if (settings.unreadable && store.isInit()) settings.keptAside = store.copyAside();
    g_keptAside = settings.keptAside;
    // One write: the file holds the old layout or the migrated document,
    // never the old key beside a newer document. When it fails, the old key
    // is still gone for every later write, and the next start migrates
    // again only if none succeeded.
    if (settings.migrated &&
        !store.migrate(QStringLiteral("clash_config"), QStringLiteral("config"), QString::fromUtf8(settings.config.toJsonText())))
        commonPrint().log(QStringLiteral("migrated settings not saved: ") + store.lastError(), LogLevel::warning);
}

LoadedSettings loadSettings(Preferences &store)
{
    LoadedSettings out = readSettings(store);
    settleSettings(store, out);
    return out;
}

QString takeSettingsKeptAside()
{
    return std::exchange(g_keptAside, QString());
}

} // namespace startup
