/*
 * Reads the settings document, moves older layouts into the present one and supplies the defaults
 * that are too long for the field lists. A stored document goes through compatibleFromJson, which
 * runs migrate and then Config::fromJson, where the generated reader handles all but the theme. An
 * unknown dashboard item or an unreadable theme falls back to its default, while other read errors
 * reach the caller as exceptions.
 */
#include "models/config.h"

#include "common/yaml_writer.h"

// One bad entry discards the whole list instead of being skipped, so three known items and one
// unknown give the default four. An empty list is valid and stays empty.
DashboardWidgets dashboardWidgetsSafeFormJson(const std::optional<QJsonArray> &list)
{
    if (!list) return AppSettingProps::defaultDashboardWidgets();
    DashboardWidgets out;
    out.reserve(list->size());
    for (const QJsonValue &entry : *list) {
        const auto widget = entry.isString() ? enums::fromStored<DashboardWidget>(entry.toString()) : std::nullopt;
        if (!widget) return AppSettingProps::defaultDashboardWidgets();
        out.append(*widget);
    }
    return out;
}

DashboardWidgets AppSettingProps::defaultDashboardWidgets()
{
    return {DashboardWidget::outboundMode, DashboardWidget::trafficUsage, DashboardWidget::systemProxyButton,
            DashboardWidget::tunButton};
}

QString AppSettingProps::defaultTestUrl()
{
    return QStringLiteral("https://www.gstatic.com/generate_204");
}

AppSettingProps AppSettingProps::fromJson(const QJsonObject &in)
{
    QJsonObject o = in;
    // Taken out first so that an unknown item cannot make the strict reader throw; an absent or
    // null list leaves the field's default in r.
    const QJsonValue widgets = o.take(QStringLiteral("dashboardWidgets"));
    AppSettingProps r = fromJsonStrict(o);
    if (!widgets.isNull() && !widgets.isUndefined()) {
        if (!widgets.isArray()) json::typeMismatch(widgets, "List<dynamic>");
        r.dashboardWidgets = dashboardWidgetsSafeFormJson(widgets.toArray());
    }
    return r;
}

AppSettingProps AppSettingProps::safeFromJson(const std::optional<QJsonObject> &json)
{
    return json ? fromJson(*json) : AppSettingProps();
}

ColorList ThemeProps::defaultPrimaryColors()
{
    return {0xFF795548, 0xFFD8C0C3, 0xFFFFFF00, 0xFFBBC9CC, 0xFFABD397, 0xFF1976D2, 0xFF665390};
}

ThemeProps ThemeProps::safeFromJson(const QJsonValue &json)
{
    if (!json.isObject()) return defaultThemeProps();
    try {
        return fromJson(json.toObject());
    } catch (const json::JsonError &) {
        return defaultThemeProps();
    }
}

const ThemeProps &defaultThemeProps()
{
    // Built once, on the first call, so the returned reference stays valid for later callers. The
    // colour is 4279858898 as an integer, more than a 32-bit int can hold, and is also among the
    // default primary colours.
    static const ThemeProps theme = ThemeProps().with(&ThemeProps::primaryColor, qint64(0xFF1976D2));
    return theme;
}

QStringList NetworkProps::defaultBypassDomain()
{
    return {
        QStringLiteral("*zhihu.com"),      QStringLiteral("*zhimg.com"),   QStringLiteral("*jd.com"),
        QStringLiteral("*360buyimg.com"),  QStringLiteral("100ime-iat-api.xfyun.cn"),
        QStringLiteral("localhost"),       QStringLiteral("*.local"),      QStringLiteral("127.*"),
        QStringLiteral("10.*"),            QStringLiteral("172.16.*"),     QStringLiteral("172.17.*"),
        QStringLiteral("172.18.*"),        QStringLiteral("172.19.*"),     QStringLiteral("172.2*"),
        QStringLiteral("172.30.*"),        QStringLiteral("172.31.*"),     QStringLiteral("192.168.*"),
    };
}

Config Config::fromJson(const QJsonObject &in)
{
    QJsonObject o = in;
    const QJsonValue theme = o.take(QStringLiteral("themeProps"));
    Config r = fromJsonStrict(o);
    // Runs for an absent theme too: take() then gives an undefined value, which is no object and
    // so yields defaultThemeProps().
    r.themeProps = ThemeProps::safeFromJson(theme);
    return r;
}

// Works on a copy and returns the untouched input when a section has the wrong type, so no
// half-moved document gets out. The old keys stay in the result; Config has no fields for them.
QJsonObject Config::migrate(const QJsonObject &stored)
{
    const auto holds = [](const QJsonValue &v) { return !v.isNull() && !v.isUndefined(); };
    QJsonObject o = stored;

    const QJsonValue oldAccess = o.value(QStringLiteral("accessControl"));
    if (holds(oldAccess)) {
        if (!oldAccess.isObject()) return stored;
        QJsonObject access = oldAccess.toObject();
        const QJsonValue enabled = o.value(QStringLiteral("isAccessControl"));
        // Inserting an undefined value would remove the key from a QJsonObject, so a missing
        // switch is written as null.
        access.insert(QStringLiteral("enable"), enabled.isUndefined() ? QJsonValue(QJsonValue::Null) : enabled);
        const QJsonValue vpn = o.value(QStringLiteral("vpnProps"));
        if (holds(vpn)) {
            if (!vpn.isObject()) return stored;
            QJsonObject vpnObject = vpn.toObject();
            // Replaces any accessControl already inside vpnProps: where both exist, the old
            // top-level one wins.
            vpnObject.insert(QStringLiteral("accessControl"), access);
            o.insert(QStringLiteral("vpnProps"), vpnObject);
        }
    }

    const QJsonValue scriptProps = o.value(QStringLiteral("scriptProps"));
    // Here the newer key wins: {"scripts": [a], "scriptProps": {"scripts": [b]}} keeps [a], and b
    // moves up only when scripts is null or absent.
    if (!holds(o.value(QStringLiteral("scripts"))) && scriptProps.isObject()) {
        const QJsonValue scripts = scriptProps.toObject().value(QStringLiteral("scripts"));
        o.insert(QStringLiteral("scripts"), scripts.isUndefined() ? QJsonValue(QJsonValue::Null) : scripts);
    }
    return o;
}

Config Config::compatibleFromJson(const QJsonObject &json)
{
    // The moves must come first, since the reader looks for access control and scripts in their
    // new places only.
    return fromJson(migrate(json));
}

std::optional<Profile> Config::currentProfile() const
{
    return getProfile(profiles, currentProfileId);
}

QByteArray Config::toJsonText() const
{
    return yaml::fromRecord(*this).toJsonText();
}

Config Config::withOrderFrom(const yaml::Node &written) const
{
    // Only the core configuration is reordered; a document without that section returns the
    // settings unchanged.
    const yaml::Node *patch = written.map() ? written.map()->find(QStringLiteral("patchClashConfig")) : nullptr;
    if (!patch) return *this;
    return with(&Config::patchClashConfig, patchClashConfig.withOrderFrom(*patch));
}
