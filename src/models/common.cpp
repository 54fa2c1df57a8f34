#include "models/common.h"

#include "common/utils.h"

Script Script::fromJson(const QJsonObject &o)
{
    json::requireKey(o, QStringLiteral("id"), "String");
    json::requireKey(o, QStringLiteral("label"), "String");
    json::requireKey(o, QStringLiteral("content"), "String");
    return fromJsonStrict(o);
}

Script Script::create(const QString &label, const QString &content)
{
    return Script{utils::uuidV4(), label, content};
}

std::optional<Script> getScript(const QList<Script> &scripts, const std::optional<QString> &id)
{
    if (!id) return std::nullopt;
    for (const Script &s : scripts)
        if (s.id == *id) return s;
    return std::nullopt;
}

DAV DAV::fromJson(const QJsonObject &o)
{
    // The password is not required: this writer never stores it, and a
    // document it wrote must read back.
    json::requireKey(o, QStringLiteral("uri"), "String");
    json::requireKey(o, QStringLiteral("user"), "String");
    return fromJsonStrict(o);
}
