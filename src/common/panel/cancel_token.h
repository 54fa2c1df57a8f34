#pragma once
// A cancellation token shared by the requests that carry it: cancelling it
// aborts each of them with the given reason.

#include <QObject>
#include <QString>
#include <memory>

class CancelToken : public QObject {
    Q_OBJECT
public:
    static std::shared_ptr<CancelToken> create() { return std::make_shared<CancelToken>(); }

    bool isCancelled() const { return m_cancelled; }
    QString reason() const { return m_reason; }
    void cancel(const QString &reason)
    {
        if (m_cancelled) return;
        m_cancelled = true;
        m_reason = reason;
        Q_EMIT cancelled(reason);
    }

Q_SIGNALS:
    void cancelled(const QString &reason);

private:
    bool m_cancelled = false;
    QString m_reason;
};
