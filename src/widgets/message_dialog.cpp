#include "widgets/message_dialog.h"

#include "l10n/app_localizations.h"
#include "widgets/buttons.h"
#include "widgets/cards.h"
#include "widgets/theme.h"

#include <QLabel>

QLabel *messageLabel(const QString &text, QWidget *context)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setFont(Theme::text(context).labelLarge.font());
    return label;
}

RouteResult showMessageDialog(QWidget *context, const QString &title, const QString &message,
                              const QString &confirmText)
{
    auto *cancel = new MaterialButton(appLocalizations().cancel());
    auto *confirm = new MaterialButton(confirmText.isEmpty() ? appLocalizations().confirm() : confirmText);
    auto *dialog = new CommonDialog(title, messageLabel(message, context), {cancel, confirm});
    QObject::connect(cancel, &QAbstractButton::clicked, dialog, [dialog] { OverlayRoute::closeFrom(dialog, false); });
    QObject::connect(confirm, &QAbstractButton::clicked, dialog, [dialog] { OverlayRoute::closeFrom(dialog, true); });
    return showCommonDialog(context, dialog);
}

QCoro::Task<std::optional<bool>> askDialog(QPointer<QWidget> context, QString title, QString message,
                                           QString confirmKey)
{
    if (!context) co_return std::nullopt;
    const RouteResult result =
        showMessageDialog(context, title, message, AppLocalizations::lookup(confirmKey));
    const std::optional<bool> answer = co_await resultAs<bool>(result);
    co_return answer;
}

void whenConfirmed(QWidget *context, const QString &title, const QString &message, std::function<void()> fn)
{
    showMessageDialog(context, title, message).then(context, [fn](RouteValue v) {
        if (v && v->toBool() && fn) fn();
    });
}
