#pragma once
// The record of what this application set on the desktops' proxy
// settings, kept in the data folder so that a run that ends without
// clearing it (killed, crashed, its clear failed) leaves it for the next
// launch to clear.

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace plugins {

enum class DesktopKind { gnome, kde5, kde6 };
// "gnome", "kde5", "kde6": the record's names.
QString desktopKindName(DesktopKind desktop);
std::optional<DesktopKind> desktopKindFromName(const QString &name);

// What this application set on a desktop and has not cleared yet.
struct SetProxy {
    // The desktop whose tool set it; none in a record that does not say
    // (written by an older version, or unreadable): the desktop of the time
    // clears it.
    std::optional<DesktopKind> desktop;
    // "127.0.0.1:7892"; empty when the record did not say a valid one.
    QString address;
    bool operator==(const SetProxy &) const = default;
};

// A host and port as this application sets them ("127.0.0.1:7892").
bool isProxyAddress(const QString &text);

// The record kept in the data folder: one line per desktop, its name and
// the address ("gnome 127.0.0.1:7892"). A line of an address alone is the
// older form and names no desktop. Read within kProxyRecordLimit bytes; a
// record longer, or with nothing valid in it, still says that something
// was set.
inline constexpr qsizetype kProxyRecordLimit = 4096;
QByteArray proxyRecordText(const QList<SetProxy> &set);
QList<SetProxy> parseProxyRecord(const QByteArray &text);

} // namespace plugins
