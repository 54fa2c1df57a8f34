#pragma once
// The key-value preference store: one JSON file in the application-support
// folder, read once and rewritten whole and atomically on every change.

#include <QJsonObject>
#include <QString>
#include <optional>

class Preferences {
public:
    // The file is opened on first use. A file that cannot be read or parsed
    // leaves the store closed (isInit false); an unparsable one is kept
    // aside under a timestamped name rather than overwritten later.
    explicit Preferences(QString filePath = QString());

    bool isInit();
    std::optional<QString> getString(const QString &key);
    std::optional<bool> getBool(const QString &key);
    bool setString(const QString &key, const QString &value);
    bool setBool(const QString &key, bool value);
    bool remove(const QString &key);
    bool clearPreferences();

    QString filePath() const { return m_path; }
    // The name a corrupt file was moved to, for the user's notice.
    QString setAsidePath() const { return m_setAside; }

private:
    void open();
    bool write(const QJsonObject &values);

    QString m_path;
    bool m_opened = false;
    bool m_ok = false;
    QString m_setAside;
    QJsonObject m_values;
};

Preferences &preferences();
