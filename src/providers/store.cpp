/*
 * Runs the dependency graph behind the providers. Reader::link records an edge for each read; when
 * a node publishes a change, the store marks the affected dependents dirty, recomputes until none
 * is left and then fires the listeners. Nodes that nothing uses are queued and deleted later from
 * the event loop. No locks are taken, so all of this must stay on one thread.
 */
#include "providers/store.h"

#include <algorithm>

namespace store {

Node::Node(QString name) : m_name(std::move(name))
{
    ++Store::instance().m_live;
}

Node::~Node()
{
    // The connections capture this node, so they must go before it does; a context destroyed later
    // would call into freed memory.
    for (auto &l : m_listeners) QObject::disconnect(l.onDestroyed);
    --Store::instance().m_live;
}

void Node::publish()
{
    Store::instance().changed(this);
}

void Node::addListener(QObject *context, std::function<void()> fire)
{
    const quint64 id = m_nextListenerId++;
    Listener l{id, context, {}, std::move(fire)};
    l.onDestroyed = QObject::connect(context, &QObject::destroyed, &Store::instance(),
                                     [this, id] { removeListener(id); });
    m_listeners.push_back(std::move(l));
}

void Node::removeListener(quint64 id)
{
    auto it = std::find_if(m_listeners.begin(), m_listeners.end(), [id](const Listener &l) { return l.id == id; });
    if (it == m_listeners.end()) return;
    QObject::disconnect(it->onDestroyed);
    m_listeners.erase(it);
    if (isUnused()) Store::instance().releaseLater(this);
}

void Node::fireListeners()
{
    // A listener may add or remove listeners, so walk by id.
    std::vector<quint64> ids;
    ids.reserve(m_listeners.size());
    for (const auto &l : m_listeners) ids.push_back(l.id);
    for (quint64 id : ids) {
        auto it = std::find_if(m_listeners.begin(), m_listeners.end(), [id](const Listener &l) { return l.id == id; });
        if (it == m_listeners.end() || !it->context) continue;
        // Copied because the callback may remove its own listener, which would destroy the
        // function while it runs.
        const auto fire = it->fire;
        fire();
    }
}

void Node::dropDependencies()
{
    for (Node *dep : m_dependencies) {
        // Several reads of one source leave several edges but one dependency entry, so all
        // matching edges are erased.
        std::erase_if(dep->m_dependents, [this](const Edge &e) { return e.dependent == this; });
        if (dep->isUnused()) Store::instance().releaseLater(dep);
    }
    m_dependencies.clear();
}

void Reader::link(Node *source, std::function<bool()> unchanged)
{
    source->m_dependents.push_back({m_self, std::move(unchanged)});
    auto &deps = m_self->m_dependencies;
    if (std::find(deps.begin(), deps.end(), source) == deps.end()) deps.push_back(source);
}

Store &Store::instance()
{
    // Never destroyed: nodes may outlive main() in static handles.
    static Store *store = new Store;
    return *store;
}

Store::~Store() = default;

void Store::markDirty(Node *node)
{
    if (node->m_dirty) return;
    node->m_dirty = true;
    m_dirty.push_back(node);
}

void Store::changed(Node *node)
{
    // An edge without a test counts as changed.
    for (const auto &edge : node->m_dependents)
        if (!edge.unchanged || !edge.unchanged()) markDirty(edge.dependent);
    if (!node->m_listeners.empty() && std::find(m_notify.begin(), m_notify.end(), node) == m_notify.end())
        m_notify.push_back(node);
    // A change published during settling is just queued; the loop already running picks it up.
    if (!m_settling) settle();
}

// Recomputes every dirty value, then tells listeners. A value that reads a
// dirty input recomputes that input first, so no one sees a mix of old and
// new inputs, and each value recomputes at most once per change.
void Store::settle()
{
    m_settling = true;
    while (!m_dirty.empty()) {
        Node *node = m_dirty.front();
        m_dirty.pop_front();
        // The flag may be clear by now if a dependent read this node earlier and had it
        // recomputed.
        if (node->m_dirty) node->recompute();
    }
    std::vector<Node *> notify;
    notify.swap(m_notify);
    // Cleared before firing, so a listener that sets a value starts a settle of its own.
    m_settling = false;
    for (Node *node : notify) node->fireListeners();
}

void Store::releaseLater(Node *node)
{
    if (!node->m_disposeQueued) {
        node->m_disposeQueued = true;
        m_candidates.push_back(node);
    }
    if (!m_flushQueued) {
        m_flushQueued = true;
        QMetaObject::invokeMethod(this, [this] { flush(); }, Qt::QueuedConnection);
    }
}

void Store::flush()
{
    m_flushQueued = false;
    while (!m_candidates.empty()) {
        Node *node = m_candidates.back();
        m_candidates.pop_back();
        node->m_disposeQueued = false;
        // Checked again, as the node may have found a new reader since it was queued.
        if (node->isUnused()) dispose(node);
    }
}

void Store::dispose(Node *node)
{
    // May queue further candidates, which the loop in flush then takes up.
    node->dropDependencies();
    if (node->m_forget) node->m_forget();
    delete node;
}

} // namespace store
