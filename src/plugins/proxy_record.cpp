#include "plugins/proxy_record.h"

#include <QRegularExpression>

namespace plugins {

namespace {

// What the record shows for an entry whose address it did not say.
const QString kUnsaidHost = QStringLiteral("127.0.0.1");

} // namespace

QString desktopKindName(DesktopKind desktop)
{
    switch (desktop) {
    case DesktopKind::gnome: return QStringLiteral("gnome");
    case DesktopKind::kde5: return QStringLiteral("kde5");
    case DesktopKind::kde6: return QStringLiteral("kde6");
    }
    return {};
}

std::optional<DesktopKind> desktopKindFromName(const QString &name)
{
    for (const DesktopKind kind : {DesktopKind::gnome, DesktopKind::kde5, DesktopKind::kde6})
        if (desktopKindName(kind) == name) return kind;
    return std::nullopt;
}

bool isProxyAddress(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3}):(\\d{1,5})$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch()) return false;
    for (int part = 1; part <= 4; ++part)
        if (match.captured(part).toInt() > 255) return false;
    const int port = match.captured(5).toInt();
    return port >= 1 && port <= 65535;
}

QByteArray proxyRecordText(const QList<SetProxy> &set)
{
    QByteArray text;
    for (const SetProxy &s : set) {
        // An entry that names no desktop keeps the older form.
        if (s.desktop) text += desktopKindName(*s.desktop).toUtf8() + ' ';
        text += (s.address.isEmpty() ? kUnsaidHost : s.address).toUtf8() + '\n';
    }
    return text;
}

QList<SetProxy> parseProxyRecord(const QByteArray &text)
{
    QList<SetProxy> set;
    const auto add = [&set](const SetProxy &entry) {
        for (const SetProxy &s : std::as_const(set))
            if (s.desktop == entry.desktop) return;
        set << entry;
    };
    if (text.size() <= kProxyRecordLimit) {
        for (const QByteArray &line : text.split('\n')) {
            const QList<QByteArray> words = line.simplified().split(' ');
            if (words.size() == 1 && words.first().isEmpty()) continue;
            SetProxy entry;
            const QString address = QString::fromUtf8(words.last());
            if (words.size() == 2) entry.desktop = desktopKindFromName(QString::fromUtf8(words.first()));
            // Shown to the user: only an address of the form this
            // application writes.
            if (words.size() <= 2 && isProxyAddress(address)) entry.address = address;
            add(entry);
        }
    }
    // A record whose text was lost still says that something was set.
    if (set.isEmpty()) set << SetProxy{};
    return set;
}

} // namespace plugins
