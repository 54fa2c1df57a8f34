/*
 * Builds status notices and gives them a text form and a hash. The random id from create keeps two
 * notices with the same text unequal.
 */
#include "models/common_message.h"

#include "common/utils.h"

CommonMessage CommonMessage::create(const QString &text, std::optional<MessageAction> action, qint64 durationMs,
                                    NoticeKind kind)
{
    return CommonMessage{utils::uuidV4(), text, durationMs, std::move(action), kind};
}

QString CommonMessage::toString() const
{
    QString action = QStringLiteral("null");
    // The button shows as its label and the callable's address in hexadecimal; a notice without
    // one prints null.
    if (actionState)
        action = QStringLiteral("(%1, Closure@%2)")
                     .arg(actionState->label)
                     .arg(quintptr(actionState->action.get()), 0, 16);
    return QStringLiteral("CommonMessage(id: ") + id + QStringLiteral(", text: ") + text +
           QStringLiteral(", duration: ") + QString::number(durationMs) + QStringLiteral("ms, actionState: ") + action +
           u')';
}

size_t qHash(const CommonMessage &m, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, QStringLiteral("CommonMessage"));
    seed = combine(seed, m.id);
    seed = combine(seed, m.text);
    seed = combine(seed, m.durationMs);
    if (m.actionState) {
        seed = combine(seed, m.actionState->label);
        // std::function has neither equality nor a hash, so the callable's address stands for it,
        // matching how MessageAction compares.
        seed = combine(seed, quintptr(m.actionState->action.get()));
    }
    return seed;
}
