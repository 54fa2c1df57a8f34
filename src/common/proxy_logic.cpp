/*
 * Works out sizes, scroll offsets, selections and delay displays for lists of proxies, as free
 * functions that keep no state and depend only on their arguments. delayText and delayColor both
 * go through delayLook, so its thresholds decide text and colour together.
 */
#include "common/proxy_logic.h"

#include <QSet>
#include <cmath>

namespace proxies {

// With heights 20, 16 and 16, expand gives 20+12+16+6+2+16+2 = 74, shrink 56 and min 36.
double itemHeight(ProxyCardType type, const TextHeights &h)
{
    const double B = h.bodyMedium, S = h.bodySmall, L = h.labelSmall;
    switch (type) {
    case ProxyCardType::expand: return B + 12 + S + 6 + 2 + L + 2;
    case ProxyCardType::shrink: return B + 12 + S + 6 + 2;
    case ProxyCardType::min: return 12 + S + 6 + 2;
    }
    return B + 12 + S + 6 + 2;
}

double scrollToSelectedOffset(const QList<Proxy> &proxies, const std::optional<QString> &chosen, int columns,
                              double itemHeight)
{
    qsizetype index = 0;
    if (chosen) {
        for (qsizetype i = 0; i < proxies.size(); ++i) {
            if (proxies[i].name == *chosen) {
                index = i;
                break;
            }
        }
    }
    // Index 5 in 2 columns is row 2; at height 64 the offset is 2*64 + 1*8 = 136. A column count
    // below 1 is taken as 1, which avoids a division by zero.
    const int row = int(std::floor(double(index) / double(std::max(1, columns))));
    return row * itemHeight + (row - 1) * kSpacing;
}

std::optional<QString> selectionFor(GroupType type, const QString &proxyName, const std::optional<QString> &fixedName)
{
    switch (type) {
    case GroupType::URLTest:
    case GroupType::Fallback:
        // An absent fixed name equals no proxy name, so the tap then chooses the proxy. With "A"
        // fixed, tapping "A" gives the empty name and tapping "B" gives "B".
        if (fixedName == proxyName) return QString();
        return proxyName;
    case GroupType::Selector: return proxyName;
    case GroupType::LoadBalance:
    case GroupType::Relay: return std::nullopt;
    }
    return std::nullopt;
}

DelayLook delayLook(std::optional<int> delay)
{
    if (!delay) return DelayLook::untested;
    // Zero is tested before the range check below, which would otherwise call it fast. At the
    // limit, 599 is fast and 600 is slow.
    if (*delay == 0) return DelayLook::testing;
    if (*delay < 0) return DelayLook::timeout;
    return *delay < kSlowDelayMs ? DelayLook::fast : DelayLook::slow;
}

QString delayText(std::optional<int> delay)
{
    switch (delayLook(delay)) {
    case DelayLook::untested:
    case DelayLook::testing: return {};
    case DelayLook::timeout: return QStringLiteral("Timeout");
    case DelayLook::fast:
    // delayLook gives fast or slow only for a present value, so there is one to dereference.
    case DelayLook::slow: return QStringLiteral("%1 ms").arg(*delay);
    }
    return {};
}

QColor delayColor(std::optional<int> delay)
{
    switch (delayLook(delay)) {
    case DelayLook::timeout: return QColor(0xFFF44336);
    case DelayLook::fast: return QColor(0xFF4CAF50);
    case DelayLook::slow: return QColor(0xFFC57F0A);
    default: return {};
    }
}

QString pageStorageKey(const std::optional<QString> &profileId, const QString &groupName)
{
    return profileId.value_or(QStringLiteral("null")) + QStringLiteral("_proxiesTabList_") + groupName;
}

QStringList distinctNames(const QList<Proxy> &proxies)
{
    QStringList names;
    // The set answers whether a name was seen without searching the list, which alone keeps the
    // order: B, A, B gives B, A.
    QSet<QString> seen;
    for (const Proxy &p : proxies) {
        if (seen.contains(p.name)) continue;
        seen.insert(p.name);
        names << p.name;
    }
    return names;
}

} // namespace proxies
