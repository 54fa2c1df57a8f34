/*
 * Fills the interface texts from the loaded language and keeps a widget's accessible name, and its
 * tooltip if wanted, in step with language changes.
 */
#include "widgets/widget_texts.h"

#include "l10n/app_localizations.h"
#include "l10n/locale_notifier.h"

#include <QWidget>

WidgetTexts WidgetTexts::current()
{
    WidgetTexts t;
    // With no language loaded the English defaults stay, and appLocalizations() is not called.
    if (!AppLocalizations::current()) return t;
    const AppLocalizations &l = appLocalizations();
    t.submit = l.submit();
    t.reset = l.reset();
    t.confirm = l.confirm();
    t.cancel = l.cancel();
    t.tip = l.tip();
    t.key = l.key();
    t.value = l.value();
    t.add = l.add();
    t.edit = l.edit();
    t.selectAll = l.selectAll();
    t.select = l.select();
    t.delete_ = l.delete_();
    t.noData = l.noData();
    t.close = l.close();
    t.back = l.back();
    t.clear = l.clear();
    t.pin = l.keepOnTop();
    t.minimize = l.minimize();
    t.maximize = l.maximize();
    t.restore = l.restore();
    t.resetPageChangesTip = l.resetPageChangesTip();
    // Looks the language up when called instead of capturing l, so a kept WidgetTexts follows a
    // language change here, unlike its plain strings.
    t.emptyTip = [](const QString &name) { return appLocalizations().emptyTip(name); };
    t.existsTip = [](const QString &name) { return appLocalizations().existsTip(name); };
    return t;
}

void nameWithWidgetText(QWidget *w, QString WidgetTexts::*text, bool tooltip)
{
    // The member pointer, such as &WidgetTexts::close, is resolved against a fresh current() on
    // each run.
    l10n::applyTexts(w, [w, text, tooltip] {
        const QString name = WidgetTexts::current().*text;
        w->setAccessibleName(name);
        if (tooltip) w->setToolTip(name);
    });
}
