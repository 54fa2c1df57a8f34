#pragma once
// What the proxies views compute without a window: card heights, the
// scroll offset of the chosen proxy, what a tap on a card chooses, how a
// delay is shown and the key a group page keeps its scroll position under.

#include <QColor>
#include <QList>
#include <QString>
#include <optional>

#include "enum/enums.h"
#include "models/runtime.h"

namespace proxies {

inline constexpr double kSpacing = 8;
inline constexpr double kInset = 16;
inline constexpr double kBottomInset = 96;
inline constexpr int kDelayRun = 100;
inline constexpr int kSlowDelayMs = 600;

// One-line heights of the body-medium, body-small and label-small styles.
struct TextHeights {
    double bodyMedium = 0;
    double bodySmall = 0;
    double labelSmall = 0;
};

// The height of one card; the sums run in this order.
double itemHeight(ProxyCardType type, const TextHeights &h);

// The top of the row holding the chosen proxy less one spacing, without
// the grid's top inset (the first row gives -8). A chosen proxy that is
// not in the list counts as the first.
double scrollToSelectedOffset(const QList<Proxy> &proxies, const std::optional<QString> &chosen, int columns,
                              double itemHeight);

// What a tap on a card stores and sends: the proxy's name; in an
// automatic group a tap on the fixed proxy gives the empty name (the core
// chooses again). None: the group cannot be chosen from.
std::optional<QString> selectionFor(GroupType type, const QString &proxyName, const std::optional<QString> &fixedName);

// How the delay field shows a value: absent never tested, 0 running,
// negative failed, else milliseconds.
enum class DelayLook { untested, testing, timeout, fast, slow };
DelayLook delayLook(std::optional<int> delay);
// "Timeout", "120 ms"; empty for the icon forms.
QString delayText(std::optional<int> delay);
// Red, green or amber; invalid for the icon forms (the theme decides).
QColor delayColor(std::optional<int> delay);

// The key of a group page's scroll position: profile id ("null" without
// one), "_proxiesTabList_", group name.
QString pageStorageKey(const std::optional<QString> &profileId, const QString &groupName);

// The names once each, in the order of their first occurrence.
QStringList distinctNames(const QList<Proxy> &proxies);

} // namespace proxies
