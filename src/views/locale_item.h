#pragma once
// The language entry of the settings hub: the stored language (or
// "Default") and a choice of the default and the eight languages.

#include "views/setting_row.h"

// Object name "LocaleItem". Dismissing the choice leaves the language as
// it was; the default option stores none.
WatchedRow *localeItem();
