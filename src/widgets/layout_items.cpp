#include "widgets/layout_items.h"

#include <QLayout>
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
