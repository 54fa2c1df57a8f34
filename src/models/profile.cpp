/*
 * Reads profiles and the subscription header, looks profiles up by id and chooses their labels.
 * Header figures are parsed tolerantly, while a stored profile has two keys checked before the
 * strict reader runs.
 */
#include "models/profile.h"

#include "common/utils.h"

SubscriptionInfo SubscriptionInfo::formHString(const std::optional<QString> &header)
{
    if (!header) return {};
    QMap<QString, std::optional<qint64>> values;
    for (const QString &rawPart : header->split(QLatin1Char(';'))) {
        const QStringList keyValue = rawPart.trimmed().split(QLatin1Char('='));
        // A part without "=" is skipped, such as the empty one after a closing semicolon.
        if (keyValue.size() < 2) continue;
        bool ok = false;
        const qint64 n = keyValue.at(1).trimmed().toLongLong(&ok);
        // A later part with the same key replaces the earlier one. "upload=5; total=x" gives
        // upload 5 and total 0, since unreadable and missing figures both end as 0.
        values.insert(keyValue.at(0), ok ? std::optional<qint64>(n) : std::nullopt);
    }
    const auto figure = [&](const char *key) { return values.value(QLatin1String(key)).value_or(0); };
    return SubscriptionInfo{figure("upload"), figure("download"), figure("total"), figure("expire")};
}

Profile Profile::fromJson(const QJsonObject &o)
{
    // Checked by name because the field list gives both keys defaults.
    json::requireKey(o, QStringLiteral("id"), "String");
    json::requireKey(o, QStringLiteral("autoUpdateDuration"), "int");
    return fromJsonStrict(o);
}

std::optional<Profile> getProfile(const QList<Profile> &profiles, const std::optional<QString> &id)
{
    if (!id) return std::nullopt;
    for (const Profile &p : profiles)
        if (p.id == *id) return p;
    return std::nullopt;
}

QString profileLabelFor(const Profile &profile, const std::optional<QString> &contentDisposition)
{
    if (profile.label) return *profile.label;
    return utils::getFileNameForDisposition(contentDisposition).value_or(profile.id);
}

QString repeatedHeaderMessage(const QString &name)
{
    return QLatin1Char('"') + name + QStringLiteral("\" header has more than one value, please use Headers[name]");
}
