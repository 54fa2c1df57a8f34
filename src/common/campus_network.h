#pragma once
// Campus-network mode pins the proxy servers' names to addresses in the
// core's hosts table, for networks whose own resolver hides or poisons
// them. This part finds the pairs: ready-made host lines, or the server
// names of a profile resolved through public DNS-over-HTTPS resolvers (the
// first A record of three raced lookups, the system resolver as fallback),
// and keeps track of the entries it wrote so switching off takes out only
// those.

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace campus {

using HostMap = QMap<QString, QString>;

inline constexpr int kGroupSize = 5;
inline constexpr int kQueryTimeoutMs = 5000;
// A resolver's answer is read whole within this time however steadily it
// trickles in, and is refused past this size: an answer of A records is a
// few hundred bytes.
inline constexpr int kQueryDeadlineMs = 15000;
inline constexpr int kMaxAnswerBytes = 64 * 1024;
inline constexpr int kMaxRedirects = 3;
inline constexpr int kSystemLookupMs = 3000;

// A text that is an IPv4 or IPv6 address and nothing else (no scope id, no
// spaces, four dotted numbers for IPv4).
bool isIpLiteral(const QString &text);

// "address domain" lines, one space apart; a later line for a domain wins.
// Lines of any other shape, and lines whose address is not an IP literal,
// are skipped.
HostMap parseHostLines(const QStringList &lines);

// The filter of the extractors: dotted IPv4, or anything with a colon
// longer than two characters (IPv6).
bool isIPAddress(const QString &name);
// A server value without quotes, trailing port, comment or further keys.
QString cleanServerString(const QString &text);
// The server names of a profile's text, by a line scanner over the proxy
// sections (proxies, proxy-groups, proxy-providers); no addresses, no
// repeats, in order of first occurrence.
QStringList parseDomainsFromYaml(const QString &text);
// The same from the core's parse of a profile ("proxies" list of maps).
QStringList domainsFromCoreConfig(const QJsonObject &config);

// The resolvers raced for each name: full addresses without the query.
QStringList resolverUrls();
// The address of a resolver's JSON answer: the first A record (type 1 or
// "1") whose data is an IP literal; none for any other status or shape.
std::optional<QString> answerAddress(int status, const QByteArray &body);

using Lookup = std::function<QCoro::Task<std::optional<QString>>(QString domain)>;
// The system resolver's first IPv4 address, within kSystemLookupMs.
QCoro::Task<std::optional<QString>> systemLookup(QString domain);
// The race of the resolvers for one name; when none answers with an
// address, `fallback` (the system resolver unless given) decides.
QCoro::Task<std::optional<QString>> queryDomainIP(QString domain, Lookup fallback = {});
// Every name that got an address, looked up kGroupSize at a time, one group
// after the other. `lookup` is queryDomainIP unless given.
QCoro::Task<HostMap> buildHostsFromDomains(QStringList domains, Lookup lookup = {});

// An entry written by the mode, with what the user had there before.
struct Pin {
    QString address;
    std::optional<QString> previous;
    bool operator==(const Pin &) const = default;
};
using Pins = QMap<QString, Pin>;

struct Pinned {
    HostMap hosts;
    Pins pins;
};
// pairs written over hosts. The pins: the earlier pins whose entries still
// hold their address, and the new pairs (an entry that was itself a pin
// keeps the user's value from before it).
Pinned addPins(const HostMap &hosts, const HostMap &pairs, const Pins &earlier);
// Takes out the pins whose entry still holds the pinned address, putting
// back what the user had before; entries changed since stay as they are.
HostMap removePins(const HostMap &hosts, const Pins &pins);

QJsonObject pinsToJson(const Pins &pins);
Pins pinsFromJson(const QJsonObject &o);

} // namespace campus
