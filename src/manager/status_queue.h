#pragma once
// The notices of the status manager: posted in order, shown one at a time,
// each for its time (3 s unless asked otherwise; longer texts for as long as
// they take to read), the next at once when the one on screen goes.

#include <QList>
#include <QObject>
#include <QHash>
#include <deque>
#include <memory>

#include "models/common_message.h"

class TimerHandle;

class StatusQueue : public QObject {
    Q_OBJECT
public:
    explicit StatusQueue(QObject *parent = nullptr);
    ~StatusQueue() override;

    // How long a notice of the default time stays: 3 s for a short one,
    // more for each further character at a slow reading pace, at most 10 s.
    static qint64 shownForMs(const QString &text);

    // Queues a new notice; it shows when its turn comes.
    CommonMessage message(const QString &text, std::optional<MessageAction> action = std::nullopt,
                          qint64 durationMs = CommonMessage::kDurationMs, NoticeKind kind = NoticeKind::ordinary);
    // Drops the notice, whether waiting or on screen (a swipe, or its button).
    void cancelMessage(const QString &id);

    // The notices on screen: at most one. A change is always a new list.
    const QList<CommonMessage> &messages() const { return m_messages; }
    int queued() const { return int(m_queue.size()); }
    bool isShowing() const { return m_isShowing; }

Q_SIGNALS:
    void messagesChanged();
    // A notice was queued (it shows when its turn comes).
    void posted(const CommonMessage &message);

private:
    void processQueue();
    void removeMessage(const QString &id);
    void setMessages(QList<CommonMessage> next);

    QList<CommonMessage> m_messages;
    std::deque<CommonMessage> m_queue;
    QHash<QString, std::shared_ptr<TimerHandle>> m_timers;
    bool m_isShowing = false;
};
