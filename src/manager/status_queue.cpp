/*
 * Plays notices one at a time. A posted notice joins m_queue, processQueue() moves the front one
 * into m_messages and starts its timer, and removeMessage(), run by that timer or by
 * cancelMessage(), takes it off and calls processQueue() again. m_isShowing holds the next notice
 * back while one is on screen, and m_timers has an entry just for that one.
 */
#include "manager/status_queue.h"

#include "common/common_print.h"
#include "common/timer_source.h"

#include <algorithm>

StatusQueue::StatusQueue(QObject *parent) : QObject(parent) {}

StatusQueue::~StatusQueue()
{
    for (const auto &timer : std::as_const(m_timers))
        if (timer) timer->cancel();
    m_timers.clear();
    m_queue.clear();
}

CommonMessage StatusQueue::message(const QString &text, std::optional<MessageAction> action, qint64 durationMs,
                                   NoticeKind kind)
{
    CommonMessage m = CommonMessage::create(text, std::move(action), durationMs, kind);
    m_queue.push_back(m);
    commonPrint().log(QStringLiteral("message: ") + text);
    Q_EMIT posted(m);
    processQueue();
    return m;
}

// With the 3 s default, 40 characters or fewer give 3000 ms, 90 give 3000 + 50 * 60 = 6000 ms, and
// from 157 on the 10 s cap applies.
qint64 StatusQueue::shownForMs(const QString &text)
{
    // Three seconds read about forty characters; a long failure (an
    // address, a reason) needs its own time to be read.
    constexpr qint64 kShortChars = 40;
    constexpr qint64 kPerCharMs = 60;
    constexpr qint64 kLongestMs = 10000;
    const qint64 extra = std::max<qint64>(0, text.size() - kShortChars) * kPerCharMs;
    return std::min(kLongestMs, CommonMessage::kDurationMs + extra);
}

void StatusQueue::processQueue()
{
    if (m_isShowing || m_queue.empty()) return;
    m_isShowing = true;
    const CommonMessage next = m_queue.front();
    m_queue.pop_front();
    QList<CommonMessage> list = m_messages;
    list.append(next);
    const QString id = next.id;
    // A time asked for is kept; the default grows with the text.
    const qint64 shownMs = next.durationMs == CommonMessage::kDurationMs ? shownForMs(next.text) : next.durationMs;
    // Stored before setMessages() emits, so a slot that cancels this notice at once finds its
    // timer in cancelMessage().
    m_timers.insert(id, TimerSource::current().singleShot(shownMs, this,
                                                          [this, id] { removeMessage(id); }));
    setMessages(std::move(list));
}

void StatusQueue::removeMessage(const QString &id)
{
    if (auto timer = m_timers.take(id)) timer->cancel();
    QList<CommonMessage> list;
    for (const CommonMessage &m : std::as_const(m_messages))
        if (m.id != id) list.append(m);
    // Cleared before processQueue(), which would otherwise return at its first line. Listeners see
    // the list without this notice before the next one appears.
    m_isShowing = false;
    setMessages(std::move(list));
    processQueue();
}

void StatusQueue::cancelMessage(const QString &id)
{
    std::erase_if(m_queue, [&id](const CommonMessage &m) { return m.id == id; });
    // An entry in m_timers means the notice is on screen; an unknown id changes nothing.
    if (m_timers.contains(id)) removeMessage(id);
}

void StatusQueue::setMessages(QList<CommonMessage> next)
{
    m_messages = std::move(next);
    Q_EMIT messagesChanged();
}
