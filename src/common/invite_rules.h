#pragma once
// The rules of the orders list and the invite page as pure functions: the
// invite link of a code, the statistics read leniently, the file name of a
// saved QR code, the transfer amount and the panel's times.

#include <QList>
#include <QString>
#include <optional>

namespace invite {

// The link a code is shared as: the configured invite-link text followed
// by the code when there is one; else scheme://host[:port]/#/register?code=
// built from the panel address; the bare code when neither serves.
QString inviteLink(const QString &configuredLink, const std::optional<QString> &panelBase, const QString &code);

// What a copy puts on the clipboard; none without a remote configuration.
std::optional<QString> copyText(bool hasConfig, const QString &configuredLink, const QString &code);

// stat[i], or 0 where the panel sent fewer entries.
qint64 statAt(const QList<qint64> &stat, int index);

// "invite_code_" + the code's letters, digits, "_" and "-" + ".png": a
// code from the panel never names a folder or a hidden file.
QString qrFileName(const QString &code);

// The transfer amount typed in whole units, as cents; none when it is not
// a whole number of at least 1.
std::optional<qint64> transferCents(const QString &typed);
// Whether a transfer of `cents` fits the commission balance.
bool withinBalance(qint64 cents, qint64 balanceCents);

// Unix seconds in local time, "yyyy-MM-dd HH:mm:ss" (orders) or without
// seconds (invite page); empty for a time past the dates a calendar holds.
QString orderTime(qint64 seconds);
QString inviteTime(qint64 seconds);

} // namespace invite
