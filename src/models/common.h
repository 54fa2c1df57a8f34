#pragma once
// Records of the application itself: navigation entries, override scripts,
// the backup account, local file facts and input-dialog fields.

#include <QDateTime>
#include <QIcon>
#include <functional>

#include "enum/enums.h"
#include "models/record_support.h"

class QWidget;

// One page of the home navigation; built by the navigation, not stored.
struct NavigationItem {
    QIcon icon;
    PageLabel label = PageLabel::dashboard;
    // Message key of the page's one-line description ("resourcesDesc").
    std::optional<QString> description;
    std::function<QWidget *()> builder;
    bool keep = true;
    QList<NavigationItemMode> modes;

    // The builder of a page never changes, so it takes no part here.
    bool operator==(const NavigationItem &o) const
    {
        return icon.cacheKey() == o.icon.cacheKey() && label == o.label && description == o.description &&
               keep == o.keep && modes == o.modes;
    }
};

// An override script of the user.
struct Script {
#define DOVRIN_SCRIPT_FIELDS(F)                                                  \
    F(QString, id, "id", {})                                                     \
    F(QString, label, "label", {})                                               \
    F(QString, content, "content", {})
    DOVRIN_RECORD_CUSTOM_READER(Script, DOVRIN_SCRIPT_FIELDS)
    DOVRIN_FIELD_ORDER(Script, DOVRIN_SCRIPT_FIELDS)
#undef DOVRIN_SCRIPT_FIELDS

    // A script with a fresh random identifier.
    static Script create(const QString &label, const QString &content);
};

// The first script with that id; none for no id or no such script.
std::optional<Script> getScript(const QList<Script> &scripts, const std::optional<QString> &id);

// A WebDAV backup account. The password lives in the credential store: it
// is read from an older document that still has it, never written back.
struct DAV {
#define DOVRIN_DAV_FIELDS(F)                                                     \
    F(QString, uri, "uri", {})                                                   \
    F(QString, user, "user", {})                                                 \
    F(QString, password, "password", {})                                         \
    F(QString, fileName, "fileName", QStringLiteral("backup.zip"))
    DOVRIN_VALUE(DAV, DOVRIN_DAV_FIELDS)
    DOVRIN_FIELD_ORDER(DAV, DOVRIN_DAV_FIELDS)

    static DAV fromJson(const QJsonObject &o);
    QJsonObject toJson() const
    {
        QJsonObject o;
        DOVRIN_DAV_FIELDS(DOVRIN_FIELD_WRITE_)
        o.remove(QStringLiteral("password"));
        return o;
    }

private:
    static DAV fromJsonStrict(const QJsonObject &o)
    {
        DAV r;
        DOVRIN_DAV_FIELDS(DOVRIN_FIELD_READ_)
        return r;
    }
#undef DOVRIN_DAV_FIELDS
};

// Size and age of a local file.
struct FileInfo {
#define DOVRIN_FILE_INFO_FIELDS(F)                                               \
    F(qint64, size, "size", 0)                                                   \
    F(QDateTime, lastModified, "lastModified", {})
    DOVRIN_VALUE(FileInfo, DOVRIN_FILE_INFO_FIELDS)
#undef DOVRIN_FILE_INFO_FIELDS
};

// An installed application; nothing on this platform lists them.
struct Package {
    bool operator==(const Package &) const = default;
};

// One text field of the add-or-edit dialogs.
struct Field {
    QString label;
    QString value;
    // From the entered text to an error text, or none when it is fine.
    std::function<std::optional<QString>(const QString &)> validator;
};
