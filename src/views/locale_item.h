#pragma once
// The language row of the settings hub: the stored language (or
// "Default") and a choice of the default and the eight languages.

#include "views/setting_row.h"

#include <QStringList>
#include <optional>

// The options in order: none (the default), then the supported locales.
QList<std::optional<QString>> localeOptions();
// The name an option is shown by: "Default", or the language's own name.
QString localeOptionText(const std::optional<QString> &locale);

// Object name "LocaleItem". Dismissing the choice leaves the language as
// it was; the default option stores none.
WatchedRow *localeItem();
