/*
 * Pure functions with no shared state: a code becomes a link, a clipboard text or a file name,
 * while amounts and times are handed on to money and unixtime. inviteLink tries its sources in
 * order and ends at the bare code, so a missing panel address is no error. A transfer takes two
 * steps: transferCents parses the typed text, then withinBalance compares the result with the
 * balance.
 */
#include "common/invite_rules.h"

#include <QUrl>

#include "common/money.h"
#include "common/unix_time.h"

namespace invite {

namespace {
QString registerSuffix(const QString &code)
{
    return QStringLiteral("#/register?code=") + code;
}

// The first three pieces of an address split at "/": scheme, "" and host.
std::optional<QString> originBySlashes(const QString &base, const QString &code)
{
    const QStringList pieces = base.split(QLatin1Char('/'));
    if (pieces.size() < 3) return std::nullopt;
    QString origin = pieces.mid(0, 3).join(QLatin1Char('/'));
    if (origin.endsWith(QLatin1Char('/'))) origin.chop(1);
    return origin + QLatin1Char('/') + registerSuffix(code);
}
} // namespace

QString inviteLink(const QString &configuredLink, const std::optional<QString> &panelBase, const QString &code)
{
    if (!configuredLink.isEmpty()) return configuredLink + code;
    if (!panelBase || panelBase->isEmpty()) return code;
    const QUrl base(*panelBase, QUrl::StrictMode);
    if (!base.isValid()) return originBySlashes(*panelBase, code).value_or(code);
    if (base.host().isEmpty()) {
        const QStringList pieces = panelBase->split(QLatin1Char('/'));
        // An address without a scheme parses with an empty host, so its text is cut instead:
        // "host/" splits into "host" and "", and the joined text loses its final slash below.
        QString origin = pieces.mid(0, std::min<qsizetype>(3, pieces.size())).join(QLatin1Char('/'));
        if (origin.endsWith(QLatin1Char('/'))) origin.chop(1);
        return origin + QLatin1Char('/') + registerSuffix(code);
    }
    QUrl origin;
    origin.setScheme(base.scheme().isEmpty() ? QStringLiteral("https") : base.scheme());
    origin.setHost(base.host());
    // https with port 443 drops the port, https with 8443 keeps it. Other schemes get -1 here, so
    // whatever port they state is kept.
    const int defaultPort = origin.scheme() == QLatin1String("http") ? 80 : origin.scheme() == QLatin1String("https") ? 443 : -1;
    if (base.port() != -1 && base.port() != defaultPort) origin.setPort(base.port());
    QString text = origin.toString();
    if (!text.endsWith(QLatin1Char('/'))) text += QLatin1Char('/');
    return text + registerSuffix(code);
}

std::optional<QString> copyText(bool hasConfig, const QString &configuredLink, const QString &code)
{
    if (!hasConfig) return std::nullopt;
    // Unlike inviteLink, an empty configured link gives the bare code, not an address built from
    // the panel.
    return configuredLink.isEmpty() ? code : configuredLink + code;
}

qint64 statAt(const QList<qint64> &stat, int index)
{
    return index >= 0 && index < stat.size() ? stat.at(index) : 0;
}

QString qrFileName(const QString &code)
{
    QString safe;
    for (const QChar c : code) {
        const bool keep = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                          || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_') || c == QLatin1Char('-');
        // Only ASCII passes: "a/b.c" becomes invite_code_abc.png, and codes that differ only in
        // dropped characters share a name.
        if (keep) safe += c;
    }
    return QStringLiteral("invite_code_") + safe + QStringLiteral(".png");
}

std::optional<qint64> transferCents(const QString &typed)
{
    const std::optional<qint64> cents = money::wholeUnitsToCents(typed);
    // Parsed amounts are multiples of 100, so this refuses zero and negatives: "-5" gives -500,
    // while "1" gives 100 and passes.
    if (!cents || *cents < 100) return std::nullopt;
    return cents;
}

bool withinBalance(qint64 cents, qint64 balanceCents)
{
    return cents <= balanceCents;
}

QString orderTime(qint64 seconds)
{
    return unixtime::localText(seconds, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString inviteTime(qint64 seconds)
{
    return unixtime::localText(seconds, QStringLiteral("yyyy-MM-dd HH:mm"));
}

} // namespace invite
