#include "pages/account/form_parts.h"

#include "widgets/page_stack.h"

namespace formparts {

void chainTabOrder(const QList<QWidget *> &widgets)
{
    for (qsizetype i = 1; i < widgets.size(); ++i) QWidget::setTabOrder(widgets.at(i - 1), widgets.at(i));
}

void closePage(QWidget *page)
{
    if (PageStack *stack = PageStack::of(page)) stack->pop();
}

} // namespace formparts
