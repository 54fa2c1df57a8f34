#include "widgets/widget_texts.h"

#include "l10n/app_localizations.h"

WidgetTexts WidgetTexts::current()
{
    WidgetTexts t;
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
    t.noData = l.noData();
    t.resetPageChangesTip = l.resetPageChangesTip();
    t.emptyTip = [](const QString &name) { return appLocalizations().emptyTip(name); };
    t.existsTip = [](const QString &name) { return appLocalizations().existsTip(name); };
    return t;
}
