#pragma once
// The key-value preference store: one JSON file in the application-support
// folder, read once and rewritten whole and atomically on every change.

#include <QJsonObject>
#include <QString>
#include <optional>

class Preferences {
public:
    // The file is opened on first use. A file that cannot be read or parsed
    // leaves the store closed (isInit false) and the file untouched: the
    // user decides (keepAside) whether it makes way for a fresh store.
    explicit Preferences(QString filePath = QString());

    bool isInit();
    std::optional<QString> getString(const QString &key);
    std::optional<bool> getBool(const QString &key);
    bool setString(const QString &key, const QString &value);
    bool setBool(const QString &key, bool value);
    bool remove(const QString &key);
    // Sets key and removes oldKey in one write. The store keeps the change
    // even when the write fails: the next write that succeeds carries it,
    // so the old value never comes back beside a newer one.
    bool migrate(const QString &oldKey, const QString &key, const QString &value);
    bool clearPreferences();

    QString filePath() const { return m_path; }
    // Why the last change was not stored; empty after one that was.
    QString lastError() const { return m_error; }
    // For a store file that could not be read: the name keepAside moves it
    // to, beside it with a time stamp; empty when there is no such file.
    QString asidePath();
    // Moves the unreadable file to asidePath, so the next start begins with
    // an empty store and nothing of the old one is lost. True when moved.
    bool keepAside();
    // For a store that opened but holds a value that cannot be read: a copy
    // of the file beside it, named as asidePath names it, made before
    // anything overwrites that value. The copy's path; empty when it failed.
    QString copyAside();

private:
    void open();
    QString stampedAsidePath() const;
    bool write(const QJsonObject &values);

    QString m_path;
    bool m_opened = false;
    bool m_ok = false;
    QString m_aside;
    QString m_error;
    QJsonObject m_values;
};

Preferences &preferences();
