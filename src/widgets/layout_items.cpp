#include "widgets/layout_items.h"

#include <QLayout>
#include <QWidget>

void clearLayoutItems(QLayout *layout, int keepFirst, int keepLast)
{
    while (layout->count() > keepFirst + keepLast) {
        QLayoutItem *item = layout->takeAt(keepFirst);
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}
