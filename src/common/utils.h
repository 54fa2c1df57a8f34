#pragma once
// Stateless helpers shared across the application.

#include <QString>
#include <optional>

namespace utils {

// Microseconds since the epoch followed by 8 random lower-case letters.
QString id();
QString uuidV4();
// 20 to 200 characters of letters, digits and CJK ideographs.
QString generateRandomString();

struct LocaleParts {
    QString language;
    QString script;
    QString country;
    bool operator==(const LocaleParts &) const = default;
};
// "zh_Hans_CN" → language, script, country; one or two parts likewise.
std::optional<LocaleParts> getLocaleForString(const std::optional<QString> &text);

// The file name of a "content-disposition" value; "filename*" wins.
std::optional<QString> getFileNameForDisposition(const std::optional<QString> &header);
// "name" → "name(1)", "name(9)" → "name(10)".
QString getOverwriteLabel(const QString &label);
// Preferred local address (Wi-Fi first, IPv4 first); "" when none.
QString getLocalIpAddress();
// "HH:MM:SS", capped at "99:59:59".
QString getTimeText(qint64 milliseconds);
QString getDateStringLast2(int n);
// "DovrinVPN_<yyyy-MM-dd>.log"
QString logFile();
// Negative, 0 or positive as a is older, equal or newer; none when a part
// is not a number.
std::optional<int> compareVersions(const QString &a, const QString &b);

// Masks generated-looking host names and public addresses in log text.
QString filterSensitiveDomains(const QString &text);

// Points a subscription address at the current panel host (scheme, host
// and explicit port of panelBase; path, query and fragment of url).
QString replaceSubscribeUrlDomain(const QString &url, const std::optional<QString> &panelBase);

} // namespace utils
