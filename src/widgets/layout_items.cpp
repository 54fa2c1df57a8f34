#include "widgets/layout_items.h"

#include <QApplication>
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

namespace {
const char *const kRebuildKey = "dovrinRebuildKey";
} // namespace

void setRebuildKey(QWidget *w, const QVariant &key)
{
    w->setProperty(kRebuildKey, key);
}

RebuildFocus::RebuildFocus(QWidget *container) : m_container(container)
{
    QWidget *focus = QApplication::focusWidget();
    if (!container || !focus || !container->isAncestorOf(focus)) return;
    for (QWidget *w = focus; w && w != container; w = w->parentWidget()) {
        const QVariant key = w->property(kRebuildKey);
        if (key.isValid()) {
            m_key = key;
            focus->clearFocus();
            return;
        }
    }
}

namespace {

// The container's Tab stops in the order of its children, right after the
// last Tab stop before it.
void tabInPlace(QWidget *container)
{
    const auto stop = [](const QWidget *w) { return (w->focusPolicy() & Qt::TabFocus) != 0; };
    QWidget *before = nullptr;
    for (QWidget *w = container->previousInFocusChain(); w && w != container && w != container->window();
         w = w->previousInFocusChain()) {
        if (!container->isAncestorOf(w) && stop(w)) {
            before = w;
            break;
        }
    }
    if (!before) return;
    for (QWidget *w : container->findChildren<QWidget *>()) {
        if (!stop(w) || w->isWindow()) continue;
        QWidget::setTabOrder(before, w);
        before = w;
    }
}

} // namespace

RebuildFocus::~RebuildFocus()
{
    if (!m_container) return;
    tabInPlace(m_container);
    if (!m_key.isValid()) return;
    const auto discarded = [](const QWidget *w) {
        return w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide);
    };
    for (QWidget *w : m_container->findChildren<QWidget *>()) {
        if (w->property(kRebuildKey) != m_key) continue;
        bool gone = false;
        for (QWidget *up = w; up && up != m_container; up = up->parentWidget()) gone = gone || discarded(up);
        if (gone) continue;
        // The new ones wait for their layout to show them, later: the
        // focus needs them shown now.
        if (m_container->isVisible()) {
            for (QWidget *up = w; up && up != m_container; up = up->parentWidget())
                if (up->isHidden()) up->show();
        }
        w->setFocus(Qt::OtherFocusReason);
        return;
    }
}
