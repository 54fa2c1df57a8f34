#pragma once
// The question dialog: a plain text and two actions. Cancel closes it with
// false, the confirming action with true; a tap outside gives no value.

#include "widgets/overlay.h"

#include <QPointer>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;

// A word-wrapped, selectable plain-text label in the dialog text style. A
// word too long for a line (a path, an address) breaks inside, at its
// separators, instead of running past the edge; text copied from it is the
// text as given.
QLabel *messageLabel(const QString &text, QWidget *context);

// The text as the label shows it: zero-width spaces, where a line may
// break, after the separators of every long word.
QString breakableText(const QString &text);

// How the confirming action is drawn: a text button as Cancel is, or
// filled where a page gives its question one.
enum class ConfirmLook { text, filled };

// confirmText: the confirming action's text ("Confirm" when empty).
RouteResult showMessageDialog(QWidget *context, const QString &title, const QString &message,
                              const QString &confirmText = {}, ConfirmLook look = ConfirmLook::text);
// True when confirmed, false when cancelled, none when dismissed or when
// the context is gone.
QCoro::Task<std::optional<bool>> askDialog(QPointer<QWidget> context, QString title, QString message,
                                           QString confirmKey, ConfirmLook look = ConfirmLook::text);
// As a callback: fn runs only when the answer is Confirm and ctx still lives.
void whenConfirmed(QWidget *context, const QString &title, const QString &message, std::function<void()> fn);
