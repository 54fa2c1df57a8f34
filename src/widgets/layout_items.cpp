#include "widgets/layout_items.h"

#include <QLayout>
#include <QStackedWidget>
#include <QWidget>

void discardWidget(QWidget *w)
{
    if (!w) return;
    w->hide();
    w->deleteLater();
}

void clearLayoutItems(QLayout *layout, int keepFirst, int keepLast)
{
    while (layout->count() > keepFirst + keepLast) {
        QLayoutItem *item = layout->takeAt(keepFirst);
        discardWidget(item->widget());
        delete item;
    }
}

void replaceStackedPage(QStackedWidget *stack, int index, QWidget *page)
{
    const int current = stack->currentIndex();
    QWidget *old = stack->widget(index);
    stack->insertWidget(index, page);
    stack->removeWidget(old);
    discardWidget(old);
    stack->setCurrentIndex(current);
}
