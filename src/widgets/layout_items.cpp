#include "widgets/layout_items.h"

#include <QApplication>
#include <QLayout>
#include <QSet>
#include <functional>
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
        // A row's own layout goes with its widgets: deleting the layout
        // alone would leave them behind in the parent.
        if (QLayout *inner = item->layout()) clearLayoutItems(inner);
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

namespace {

// The rebuild key of w or of its nearest ancestor below stop.
QVariant keyOnPath(QWidget *w, const QWidget *stop)
{
    for (; w && w != stop; w = w->parentWidget()) {
        const QVariant key = w->property(kRebuildKey);
        if (key.isValid()) return key;
    }
    return {};
}

// A widget taken out to be built again (hidden on purpose), or below one.
bool discardedWithin(const QWidget *w, const QWidget *scope)
{
    for (const QWidget *up = w; up && up != scope; up = up->parentWidget())
        if (up->isHidden() && up->testAttribute(Qt::WA_WState_ExplicitShowHide)) return true;
    return false;
}

// Focuses the live widget with key inside scope; false when there is none.
bool focusKeyed(QWidget *scope, const QVariant &key)
{
    for (QWidget *w : scope->findChildren<QWidget *>()) {
        if (w->property(kRebuildKey) != key || discardedWithin(w, scope)) continue;
        // The new ones wait for their layout to show them, later: the
        // focus needs them shown now.
        if (scope->isVisible()) {
            for (QWidget *up = w; up && up != scope; up = up->parentWidget())
                if (up->isHidden()) up->show();
        }
        if (!w->isEnabled()) return false;
        w->setFocus(Qt::OtherFocusReason);
        return true;
    }
    return false;
}

} // namespace

namespace {
QPointer<QWidget> pressedOpener;
} // namespace

PressedOpener::PressedOpener(QWidget *control) : m_before(pressedOpener)
{
    pressedOpener = control;
}

PressedOpener::~PressedOpener()
{
    pressedOpener = m_before;
}

QWidget *PressedOpener::placeWithin(const QWidget *within)
{
    QWidget *opener = pressedOpener.data();
    if (opener && within && within->isAncestorOf(opener) && opener->isVisible()) return opener;
    return QApplication::focusWidget();
}

FocusPlace FocusPlace::ofFocus(const QWidget *within)
{
    FocusPlace place;
    QWidget *focus = PressedOpener::placeWithin(within);
    if (!focus || !within || !within->isAncestorOf(focus)) return place;
    place.m_widget = focus;
    place.m_key = keyOnPath(focus, within);
    return place;
}

bool FocusPlace::restore(QWidget *scope) const
{
    if (!scope) return false;
    if (m_widget && scope->isAncestorOf(m_widget) && m_widget->isVisible() && m_widget->isEnabled()) {
        m_widget->setFocus(Qt::OtherFocusReason);
        return true;
    }
    return m_key.isValid() && focusKeyed(scope, m_key);
}

bool focusFirstTabStop(QWidget *within)
{
    if (!within) return false;
    for (QWidget *w = within->nextInFocusChain(); w && w != within; w = w->nextInFocusChain()) {
        if (!within->isAncestorOf(w) || !(w->focusPolicy() & Qt::TabFocus)) continue;
        if (!w->isVisible() || !w->isEnabled() || w->focusProxy()) continue;
        w->setFocus(Qt::TabFocusReason);
        return true;
    }
    return false;
}

RebuildFocus::RebuildFocus(QWidget *container) : m_container(container)
{
    QWidget *focus = QApplication::focusWidget();
    if (!container || !focus || !container->isAncestorOf(focus)) return;
    m_key = keyOnPath(focus, container);
    if (m_key.isValid()) focus->clearFocus();
}

namespace {

bool isTabStop(const QWidget *w)
{
    return (w->focusPolicy() & Qt::TabFocus) != 0 && !w->isWindow();
}

// The Tab stops inside w in the order its layouts show them (a card moved
// up the list is walked where it shows), then those no layout holds (a
// scroll area's content, a floating button) in the order they were made.
void stopsInShownOrder(QWidget *w, QList<QWidget *> &out, QSet<QWidget *> &seen)
{
    const auto visit = [&out, &seen](QWidget *child) {
        if (child->isWindow() || seen.contains(child)) return;
        seen.insert(child);
        if (isTabStop(child)) out << child;
        stopsInShownOrder(child, out, seen);
    };
    std::function<void(QLayout *)> walk = [&walk, &visit](QLayout *layout) {
        for (int i = 0; i < layout->count(); ++i) {
            QLayoutItem *item = layout->itemAt(i);
            if (QWidget *child = item->widget()) visit(child);
            else if (QLayout *inner = item->layout()) walk(inner);
        }
    };
    if (w->layout()) walk(w->layout());
    for (QObject *o : w->children())
        if (o->isWidgetType()) visit(static_cast<QWidget *>(o));
}

} // namespace

void placeTabOrder(QWidget *container)
{
    QWidget *before = nullptr;
    for (QWidget *w = container->previousInFocusChain(); w && w != container && w != container->window();
         w = w->previousInFocusChain()) {
        if (!container->isAncestorOf(w) && isTabStop(w)) {
            before = w;
            break;
        }
    }
    if (!before) return;
    QList<QWidget *> stops;
    QSet<QWidget *> seen;
    stopsInShownOrder(container, stops, seen);
    for (QWidget *w : std::as_const(stops)) {
        QWidget::setTabOrder(before, w);
        before = w;
    }
}

RebuildFocus::~RebuildFocus()
{
    if (!m_container) return;
    placeTabOrder(m_container);
    if (m_key.isValid()) focusKeyed(m_container, m_key);
}
