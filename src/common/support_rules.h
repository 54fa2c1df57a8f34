#pragma once
// The rules of the support pages (tickets, knowledge base, notices, traffic
// record, more links) as pure functions, so the pages only wire them up.
// Times are Unix seconds from the panel, shown in local time.

#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

#include "models/panel/remote_config.h"

namespace support {

// A ticket's state and priority: fixed Chinese texts in every language.
QString ticketStatusText(qint64 status);
QString ticketLevelText(qint64 level);
// "Priority:高" — the localized word, a colon and the level text.
QString priorityLabel(qint64 level);

// "yyyy-MM-dd HH:mm" in local time; `timeError` when the instant cannot be
// represented.
QString ticketCardTime(qint64 seconds);
// As ticketCardTime, but 0 or less is `unknownTime`.
QString ticketMessageTime(qint64 seconds);

// Failure texts of the panel client with every "Exception: " taken out.
QString withoutException(QString text);

// The knowledge base's language for the stored interface locale: "zh-CN"
// by default and for Chinese other than Taiwan, "zh-TW" for zh_TW, else the
// language code alone.
QString articleLanguage(const std::optional<QString> &locale);

// How long ago an article changed: minutes, hours or days up to six days,
// then its date. A time ahead of now shows its date too.
QString knowledgeAgeText(qint64 updatedSeconds, qint64 nowSeconds);
// Year (not padded), two-digit month and day of the local date; empty when
// the instant cannot be represented.
QString localYearMonthDay(qint64 seconds);

// Whether an article body is read as Markdown (eleven line patterns, or
// four lines or more without any "<"), and the HTML the article shows.
bool isArticleMarkdown(const QString &body);
QString articleHtml(const QString &body);

// A byte count in B, KB, MB or GB (1024 per step, two decimals).
QString formatTrafficBytes(qint64 bytes);
// "yyyy-MM-dd" of the local date; empty when it cannot be represented.
QString trafficDate(qint64 seconds);

// A notice is listed when its "show" is true or the number 1.
bool isNoticeShown(const QJsonValue &show);

// Tiles per row of a more-links group for the width it has.
int moreLinkColumns(int width);
// The links of a group that are shown (those marked needConnected).
QList<MoreLink> shownLinks(const MoreLinkGroup &group);
// Whether the home navigation offers the more-links page.
bool offersMorePage(const std::optional<RemoteConfig> &config);

// Spaces repeated actions: a call less than `intervalMs` after the last
// accepted one is refused and leaves the stored time alone. Measured on
// the timer source's monotonic clock.
class ActionGuard {
public:
    explicit ActionGuard(qint64 intervalMs) : m_intervalMs(intervalMs) {}
    bool tryAccept();
    bool tryAccept(qint64 nowMs);
    // Milliseconds since the last accepted call; none before the first.
    std::optional<qint64> sinceLast(qint64 nowMs) const;
    std::optional<qint64> sinceLast() const;

private:
    qint64 m_intervalMs;
    std::optional<qint64> m_last;
};

} // namespace support
