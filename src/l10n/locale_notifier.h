#pragma once
// Tells the interface that the language changed, so texts already on screen
// are read again without a restart. Widgets either connect to localeChanged
// or handle QEvent::LanguageChange in changeEvent(); both follow every load
// that changes the current locale name.

#include <QObject>
#include <QString>
#include <functional>

#include "l10n/app_localizations.h"

namespace l10n {

class LocaleNotifier : public QObject {
    Q_OBJECT
public:
    static LocaleNotifier *instance();

    // Emits localeChanged and posts QEvent::LanguageChange to the
    // application object, which hands it on to every window.
    void notify(const QString &localeName);

Q_SIGNALS:
    void localeChanged(const QString &localeName);

private:
    using QObject::QObject;
};

// Runs fn after every language change for as long as context lives: the
// one line a widget needs to read its texts again.
void onLanguageChange(QObject *context, std::function<void()> fn);

// Runs fn now and again after every language change while context lives:
// a widget sets its texts in fn once and they follow the language.
void applyTexts(QObject *context, std::function<void()> fn);

// A text of the current language as a function, for widgets that read their
// texts again after a language change: l10n::textOf(&AppLocalizations::refresh).
inline std::function<QString()> textOf(QString (AppLocalizations::*text)() const)
{
    return [text] { return (appLocalizations().*text)(); };
}

// A text that is the same in every language (a name the user or the panel
// gave), where a text of the language is asked for.
inline std::function<QString()> fixedText(QString text)
{
    return [text = std::move(text)] { return text; };
}

} // namespace l10n
