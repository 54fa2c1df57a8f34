#include "widgets/widget_texts.h"

namespace {
WidgetTexts &store()
{
    static WidgetTexts texts;
    return texts;
}
} // namespace

const WidgetTexts &WidgetTexts::current()
{
    return store();
}

void WidgetTexts::install(const WidgetTexts &texts)
{
    store() = texts;
}
