/*
 * Turns panel records and plain values into what the support pages show: labels, times, article
 * HTML, byte counts and link lists. Several functions build on one another: priorityLabel() on
 * ticketLevelText(), ticketMessageTime() on ticketCardTime(), and articleHtml() on
 * isArticleMarkdown(). ActionGuard alone carries state from call to call, the time of its last
 * accepted action, by which it refuses repeats that come too soon.
 */
#include "common/support_rules.h"

#include <QDateTime>
#include <QRegularExpression>

#include "common/bounded.h"
#include "common/rich_text.h"
#include "common/timer_source.h"
#include "common/unix_time.h"
#include "common/utils.h"
#include "l10n/app_localizations.h"

namespace support {

QString ticketStatusText(qint64 status)
{
    switch (status) {
    case 0: return QStringLiteral("待处理");
    case 1: return QStringLiteral("已关闭");
    case 2: return QStringLiteral("已处理");
    // A state the panel sends beyond these three still gets a text.
    default: return QStringLiteral("未知");
    }
}

QString ticketLevelText(qint64 level)
{
    switch (level) {
    case 0: return QStringLiteral("低");
    case 1: return QStringLiteral("中");
    case 2: return QStringLiteral("高");
    default: return QStringLiteral("未知");
    }
}

QString priorityLabel(qint64 level)
{
    return appLocalizations().priority() + QLatin1Char(':') + ticketLevelText(level);
}

QString ticketCardTime(qint64 seconds)
{
    const std::optional<QDateTime> t = unixtime::localMoment(seconds);
    if (!t) return appLocalizations().timeError();
    return t->toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString ticketMessageTime(qint64 seconds)
{
    // Zero would otherwise show as a date around the start of 1970.
    if (seconds <= 0) return appLocalizations().unknownTime();
    return ticketCardTime(seconds);
}

QString withoutException(QString text)
{
    return text.remove(QStringLiteral("Exception: "));
}

QString articleLanguage(const std::optional<QString> &locale)
{
    const std::optional<utils::LocaleParts> parts = utils::getLocaleForString(locale);
    if (!parts || parts->language.isEmpty()) return QStringLiteral("zh-CN");
    QString language = parts->language;
    // Language "zh" with country HK, or with none, gives zh-CN. Other languages lose their
    // country, so "pt" with "BR" gives "pt".
    if (language == QLatin1String("zh"))
        return parts->country == QLatin1String("TW") ? QStringLiteral("zh-TW") : QStringLiteral("zh-CN");
    // Legacy codes in their current form.
    if (language == QLatin1String("iw")) language = QStringLiteral("he");
    else if (language == QLatin1String("in")) language = QStringLiteral("id");
    else if (language == QLatin1String("ji")) language = QStringLiteral("yi");
    return language;
}

QString localYearMonthDay(qint64 seconds)
{
    return unixtime::yearMonthDay(seconds);
}

QString knowledgeAgeText(qint64 updatedSeconds, qint64 nowSeconds)
{
    // An age that does not fit (a time far back or ahead) shows the date.
    const qint64 d = bounded::subtract(nowSeconds, updatedSeconds).value_or(-1);
    // An overflowing difference has become -1 and leaves here like a time ahead of now, so the
    // divisions below see only zero or more.
    if (d < 0) return localYearMonthDay(updatedSeconds);
    // The divisions round down: 200,000 seconds is 2 days, 7,000 seconds is 1 hour and 59 seconds
    // is 0 minutes. 604,799 seconds still reads as 6 days, and one second more shows the date.
    const qint64 days = d / 86'400;
    if (days >= 7) return localYearMonthDay(updatedSeconds);
    if (days >= 1) return appLocalizations().daysAgo(days);
    const qint64 hours = d / 3600;
    if (hours != 0) return appLocalizations().hoursAgo(hours);
    return appLocalizations().minutesAgo(d / 60);
}

bool isArticleMarkdown(const QString &body)
{
    // A blank body is not Markdown, so articleHtml() puts it in a paragraph unchanged.
    if (body.trimmed().isEmpty()) return false;
    // Compiled on the first call and reused. The multiline option lets ^ and $ match at every
    // line, so a heading far down the body is found.
    static const QList<QRegularExpression> patterns = [] {
        const QRegularExpression::PatternOptions m = QRegularExpression::MultilineOption;
        return QList<QRegularExpression>{
            QRegularExpression(QStringLiteral(R"(^#{1,6}\s)"), m),
            QRegularExpression(QStringLiteral(R"(\*\*.*\*\*)"), m),
            QRegularExpression(QStringLiteral(R"(\*[^*\n]+\*)"), m),
            QRegularExpression(QStringLiteral(R"(\[.*?\]\(.*?\))"), m),
            QRegularExpression(QStringLiteral(R"(!\[.*?\]\(.*?\))"), m),
            QRegularExpression(QStringLiteral(R"(^[-*+]\s)"), m),
            QRegularExpression(QStringLiteral(R"(^\d+\.\s)"), m),
            QRegularExpression(QStringLiteral(R"(^---+$)"), m),
            QRegularExpression(QStringLiteral(R"(^```)"), m),
            QRegularExpression(QStringLiteral(R"(`[^`]+`)"), m),
            QRegularExpression(QStringLiteral(R"(^>\s)"), m),
        };
    }();
    // One hit is enough, even in a body that also holds tags, since articleHtml() asks here before
    // it looks for them.
    for (const QRegularExpression &p : patterns) {
        if (p.match(body).hasMatch()) return true;
    }
    // A closing newline adds an empty last entry, so three lines that each end in one count as
    // four. A "<" leaves the body to the tag test in articleHtml().
    return body.split(QLatin1Char('\n')).size() > 3 && !body.contains(QLatin1Char('<'));
}

QString articleHtml(const QString &body)
{
    if (isArticleMarkdown(body)) return richtext::markdownToHtml(body);
    // [\s\S] also matches newlines, so the closing ">" may be lines below. A letter must follow
    // "<", so "a < b" is no tag and gets wrapped as text.
    static const QRegularExpression tag(QStringLiteral(R"(<[a-z][\s\S]*>)"),
                                        QRegularExpression::CaseInsensitiveOption);
    if (tag.match(body).hasMatch()) return body;
    return QStringLiteral("<p>") + body + QStringLiteral("</p>");
}

QString formatTrafficBytes(qint64 bytes)
{
    constexpr qint64 kb = 1024;
    constexpr qint64 mb = kb * 1024;
    constexpr qint64 gb = mb * 1024;
    // 1,023 reads "1023 B" and 1,536 reads "1.50 KB". GB is the largest unit, so 2,048 GB stays in
    // GB, and a negative count leaves here as plain bytes.
    if (bytes < kb) return QString::number(bytes) + QStringLiteral(" B");
    if (bytes < mb) return QString::number(double(bytes) / kb, 'f', 2) + QStringLiteral(" KB");
    if (bytes < gb) return QString::number(double(bytes) / mb, 'f', 2) + QStringLiteral(" MB");
    return QString::number(double(bytes) / gb, 'f', 2) + QStringLiteral(" GB");
}

QString trafficDate(qint64 seconds)
{
    return unixtime::localText(seconds, QStringLiteral("yyyy-MM-dd"));
}

bool isNoticeShown(const QJsonValue &show)
{
    if (show.isBool()) return show.toBool();
    // JSON numbers arrive as doubles. The string "1" or a missing value falls through to false.
    if (show.isDouble()) return show.toDouble() == 1.0;
    return false;
}

int moreLinkColumns(int width)
{
    // Checked from the widest down with strict bounds: 1200 gives 6 columns and 1201 gives 8.
    if (width > 1200) return 8;
    if (width > 900) return 6;
    if (width > 600) return 4;
    if (width > 400) return 3;
    return 2;
}

QList<MoreLink> shownLinks(const MoreLinkGroup &group)
{
    QList<MoreLink> out;
    for (const MoreLink &link : group.list) {
        if (link.needConnected) out << link;
    }
    return out;
}

bool offersMorePage(const std::optional<RemoteConfig> &config)
{
    if (!config) return false;
    // Either source is enough: a more-links entry, or one carousel slide that has images.
    if (!config->more.isEmpty()) return true;
    for (const Carousel &slide : config->carousel) {
        if (!slide.carouselimages.isEmpty()) return true;
    }
    return false;
}

bool ActionGuard::tryAccept(qint64 nowMs)
{
    // The first call passes, as m_last is empty. With an interval of 1000 and a call accepted at
    // 5000, 5999 is refused and 6000 accepted. Were refused calls stored too, steady clicking
    // would block the action for good.
    if (m_last && nowMs - *m_last < m_intervalMs) return false;
    m_last = nowMs;
    return true;
}

bool ActionGuard::tryAccept()
{
    // A caller that passes its own nowMs to the same guard must read it from this clock, or the
    // difference means nothing.
    return tryAccept(TimerSource::current().monotonicMs());
}

std::optional<qint64> ActionGuard::sinceLast(qint64 nowMs) const
{
    if (!m_last) return std::nullopt;
    return nowMs - *m_last;
}

std::optional<qint64> ActionGuard::sinceLast() const
{
    return sinceLast(TimerSource::current().monotonicMs());
}

} // namespace support
