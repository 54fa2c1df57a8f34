/*
 * Tells listeners that the locale changed, through a signal and then a posted application event.
 */
#include "l10n/locale_notifier.h"

#include <QCoreApplication>
#include <QEvent>

namespace l10n {

LocaleNotifier *LocaleNotifier::instance()
{
    static LocaleNotifier notifier;
    return &notifier;
}

void LocaleNotifier::notify(const QString &localeName)
{
    Q_EMIT localeChanged(localeName);
    if (QCoreApplication *app = QCoreApplication::instance())
        QCoreApplication::postEvent(app, new QEvent(QEvent::LanguageChange));
}

void onLanguageChange(QObject *context, std::function<void()> fn)
{
    // The connection ends when context is destroyed; each call adds another one.
    QObject::connect(LocaleNotifier::instance(), &LocaleNotifier::localeChanged, context,
                     [fn = std::move(fn)](const QString &) { fn(); });
}

void applyTexts(QObject *context, std::function<void()> fn)
{
    // Must run before the move below, which gives fn away.
    fn();
    onLanguageChange(context, std::move(fn));
}

} // namespace l10n
