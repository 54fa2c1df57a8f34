/*
 * Holds string and boolean settings in memory as one JSON object backed by a file. Reads and
 * changes first go through open(), which tries the file once and records in m_ok whether the store
 * may be used. A change is made on a copy of m_values and handed to write(), which adopts it once
 * the file is stored; migrate() adopts it either way. A file that would not open is moved by
 * keepAside(), while copyAside() duplicates one that did.
 */
#include "common/preferences.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include "common/app_path.h"
#include "common/common_print.h"
#include "common/file_write.h"
#include "common/timer_source.h"

Preferences::Preferences(QString filePath) : m_path(std::move(filePath)) {}

QString Preferences::stampedAsidePath() const
{
    return m_path + QStringLiteral(".corrupt-") +
           TimerSource::current().now().toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

void Preferences::open()
{
    if (m_opened) return;
    // Set before the attempt, so a failed open is not retried: this object stays closed even after
    // keepAside() has moved the file away.
    m_opened = true;
    if (m_path.isEmpty()) m_path = appPath().sharedPreferencesPath();
    QFileInfo info(m_path);
    // m_aside is still empty here, so asidePath() offers no name and keepAside() does nothing.
    if (makePrivateFolders(info.absolutePath()) != 0) return;
    if (!info.exists()) {
        // A missing file is a valid empty store; the first write creates it.
        m_ok = true;
        return;
    }
    if (!info.isFile()) return;
    // From here on a failure leaves a file the user may want to keep.
    m_aside = stampedAsidePath();
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        commonPrint().log(QStringLiteral("preferences unreadable: ") + file.errorString(), LogLevel::warning);
        return;
    }
    const QByteArray data = file.readAll();
    file.close();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    // An empty file is a parse error too, and a top-level array is refused, so neither passes for
    // an empty store.
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        commonPrint().log(QStringLiteral("preferences unreadable: ") + error.errorString(), LogLevel::warning);
        return;
    }
    m_aside.clear();
    m_values = doc.object();
    m_ok = true;
}

bool Preferences::write(const QJsonObject &values)
{
    // Memory follows the disk: when the write fails, m_values keeps the old content and m_error
    // holds the reason.
    m_error = writeFileAtomically(m_path, QJsonDocument(values).toJson(QJsonDocument::Compact), FileAccess::ownerOnly);
    if (!m_error.isEmpty()) return false;
    m_values = values;
    return true;
}

QString Preferences::asidePath()
{
    open();
    return m_ok ? QString() : m_aside;
}

bool Preferences::keepAside()
{
    const QString target = asidePath();
    // QFile::rename does not overwrite, so an existing target makes this fail. m_aside then stays
    // set and the call can be repeated.
    if (target.isEmpty() || !QFile::rename(m_path, target)) return false;
    // It still holds whatever secrets it held, in whatever mode it had.
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    commonPrint().log(QStringLiteral("preferences kept aside: ") + target, LogLevel::warning);
    m_aside.clear();
    return true;
}

QString Preferences::copyAside()
{
    if (!isInit() || !QFileInfo::exists(m_path)) return QString();
    // If the plain name and the one ending in -2 are both taken, the next try ends in -3.
    QString target = stampedAsidePath();
    // A second copy within the same second keeps the first.
    for (int n = 2; QFileInfo::exists(target); ++n) target = stampedAsidePath() + QLatin1Char('-') + QString::number(n);
    // Written, not copied: a copy would keep a mode that lets others read it.
    QFile source(m_path);
    const QString failure = source.open(QIODevice::ReadOnly)
                                ? writeFileAtomically(target, source.readAll(), FileAccess::ownerOnly)
                                : source.errorString();
    if (!failure.isEmpty()) {
        commonPrint().log(QStringLiteral("preferences could not be copied to ") + target + QStringLiteral(": ") + failure,
                          LogLevel::error);
        return QString();
    }
    commonPrint().log(QStringLiteral("preferences copied aside: ") + target, LogLevel::warning);
    return target;
}

bool Preferences::isInit()
{
    open();
    return m_ok;
}

std::optional<QString> Preferences::getString(const QString &key)
{
    if (!isInit()) return std::nullopt;
    const QJsonValue v = m_values.value(key);
    // A value of another type reads like a missing key; nothing is converted, so the string "true"
    // gives getBool() nothing.
    if (!v.isString()) return std::nullopt;
    return v.toString();
}

std::optional<bool> Preferences::getBool(const QString &key)
{
    if (!isInit()) return std::nullopt;
    const QJsonValue v = m_values.value(key);
    if (!v.isBool()) return std::nullopt;
    return v.toBool();
}

bool Preferences::setString(const QString &key, const QString &value)
{
    if (!isInit()) {
        m_error = QStringLiteral("the preference store did not open");
        return false;
    }
    // Edited as a copy, so a failed write leaves later reads with the old value.
    QJsonObject next = m_values;
    next.insert(key, value);
    return write(next);
}

bool Preferences::setBool(const QString &key, bool value)
{
    if (!isInit()) return false;
    QJsonObject next = m_values;
    next.insert(key, value);
    return write(next);
}

bool Preferences::remove(const QString &key)
{
    if (!isInit()) return false;
    // Removing an absent key succeeds without rewriting the file.
    if (!m_values.contains(key)) return true;
    QJsonObject next = m_values;
    next.remove(key);
    return write(next);
}

bool Preferences::migrate(const QString &oldKey, const QString &key, const QString &value)
{
    if (!isInit()) {
        m_error = QStringLiteral("the preference store did not open");
        return false;
    }
    QJsonObject next = m_values;
    next.remove(oldKey);
    next.insert(key, value);
    const bool written = write(next);
    // After a failed write, getString(key) already gives the new value though the file still holds
    // oldKey; a later setString() starts from this object and stores both changes.
    m_values = next;
    return written;
}

bool Preferences::clearPreferences()
{
    if (!isInit()) return false;
    // The file stays, holding an empty object, so the next start opens it normally.
    return write(QJsonObject());
}

Preferences &preferences()
{
    // Built without a path; open() fills in the default one on first use.
    static Preferences instance;
    return instance;
}
