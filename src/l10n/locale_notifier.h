#pragma once
// Tells the interface that the language changed, so texts already on screen
// are read again without a restart. Widgets either connect to localeChanged
// or handle QEvent::LanguageChange in changeEvent(); both follow every load
// that changes the current locale name.

#include <QObject>
#include <QString>
#include <functional>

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

} // namespace l10n
