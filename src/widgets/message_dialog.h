#pragma once
// The question dialog: a plain text and two actions. Cancel closes it with
// false, the confirming action with true; a tap outside gives no value.

#include "widgets/overlay.h"

#include <QPointer>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;

// A word-wrapped, selectable plain-text label in the dialog text style.
QLabel *messageLabel(const QString &text, QWidget *context);

// confirmText: the confirming action's text ("Confirm" when empty).
RouteResult showMessageDialog(QWidget *context, const QString &title, const QString &message,
                              const QString &confirmText = {});
// True when confirmed, false when cancelled, none when dismissed or when
// the context is gone.
QCoro::Task<std::optional<bool>> askDialog(QPointer<QWidget> context, QString title, QString message,
                                           QString confirmKey);
// As a callback: fn runs only when the answer is Confirm and ctx still lives.
void whenConfirmed(QWidget *context, const QString &title, const QString &message, std::function<void()> fn);
