#pragma once
// One status notice: shown on a card at the top of the window, for 3 s
// unless its poster asks for another time.

#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

// The optional button of a notice. Actions compare as the same callable.
struct MessageAction {
    using Callback = std::shared_ptr<const std::function<void()>>;
    QString label;
    Callback action;

    static MessageAction make(QString label, std::function<void()> fn)
    {
        return {std::move(label), std::make_shared<const std::function<void()>>(std::move(fn))};
    }
    void run() const
    {
        if (action && *action) (*action)();
    }
    bool operator==(const MessageAction &) const = default;
};

// What stands behind a notice's text: the window's ordinary card, or the
// colour a page gives its outcome (a failure on the theme's error colour,
// a success on green, a value filled in for the user on the primary colour).
enum class NoticeKind { ordinary, error, red, green, darkRed, darkGreen, primary };

struct CommonMessage {
    static constexpr qint64 kDurationMs = 3000;

    QString id;
    QString text;
    qint64 durationMs = kDurationMs;
    std::optional<MessageAction> actionState;
    NoticeKind kind = NoticeKind::ordinary;

    // With a fresh random id.
    static CommonMessage create(const QString &text, std::optional<MessageAction> action = std::nullopt,
                                qint64 durationMs = kDurationMs, NoticeKind kind = NoticeKind::ordinary);

    // The duration takes no part.
    bool operator==(const CommonMessage &o) const
    {
        return id == o.id && text == o.text && actionState == o.actionState;
    }
    QString toString() const;
};

size_t qHash(const CommonMessage &m, size_t seed = 0);
