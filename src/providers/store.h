#pragma once
// A small reactive store.
//
// A container holds one immutable value, reached through a constant handle.
// Writing it notifies only when the new value differs, and the container
// writes its slice straight back into the global state, so a container can
// be thrown away whenever nothing watches it: the next one starts from the
// stored slice. Derived values are functions of containers and of each
// other; they recompute when something they read changed and notify only
// when their own result changed. Families give one member per argument.
//
//   appSettingProvider.listen(this, [this](const AppSettingProps &s) { ... });
//   appSettingProvider.set(s.with(&AppSettingProps::locale, "en"));
//   profilesProvider.notifier().setProfile(p);
//
// A listener lives as long as its context object. Nodes without listeners
// or dependents are discarded once control is back in the event loop.

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <deque>
#include <functional>
#include <optional>
#include <type_traits>
#include <vector>

#include "common/fixed_list.h"
#include "enum/enum_table.h"

namespace store {

namespace detail {
template <class T>
struct IsQtCollection : std::false_type {};
template <class T>
struct IsQtCollection<QList<T>> : std::true_type {};
template <class K, class V>
struct IsQtCollection<QMap<K, V>> : std::true_type {};
template <class K, class V>
struct IsQtCollection<QHash<K, V>> : std::true_type {};
template <class T>
struct IsFixedList : std::false_type {};
template <class T>
struct IsFixedList<FixedList<T>> : std::true_type {};
} // namespace detail

// The change test of a container. Collections count as unchanged only when
// they are the same storage, so an operation that changes one must build a
// new collection (an equal new one still notifies). Bounded lists share
// their storage between copies and every add goes through a new copy, so a
// write of one always counts as a change. Everything else compares by value
// (sets too: they do not tell whether they share storage).
template <class T>
bool sameStored(const T &a, const T &b)
{
    if constexpr (detail::IsFixedList<T>::value)
        return false;
    else if constexpr (detail::IsQtCollection<T>::value)
        return a.isSharedWith(b);
    else
        return a == b;
}

// A text for a family argument, for names in logs.
template <class A>
QString argText(const A &arg)
{
    if constexpr (std::is_convertible_v<A, QString>)
        return arg;
    else if constexpr (std::is_enum_v<A>)
        return enums::name(arg);
    else if constexpr (std::is_arithmetic_v<A>)
        return QString::number(arg);
    else if constexpr (requires { arg.toString(); })
        return arg.toString();
    else
        return QStringLiteral("…");
}

class Store;
class Reader;

// One live container or derived value.
class Node {
public:
    explicit Node(QString name);
    virtual ~Node();
    Node(const Node &) = delete;
    Node &operator=(const Node &) = delete;

    const QString &name() const { return m_name; }
    int listenerCount() const { return int(m_listeners.size()); }
    // Run when the node is discarded, so its handle or family forgets it.
    void setForget(std::function<void()> forget) { m_forget = std::move(forget); }

protected:
    void setName(QString name) { m_name = std::move(name); }
    // The value changed: recompute dependents and notify listeners.
    void publish();
    // Derived values recompute here; containers never need to.
    virtual void recompute() {}

    void addListener(QObject *context, std::function<void()> fire);
    // Forgets what the node read, before it reads again or goes away.
    void dropDependencies();
    bool m_dirty = false;

private:
    friend class Store;
    friend class Reader;
    template <class T>
    friend class Handle;

    struct Listener {
        quint64 id;
        QPointer<QObject> context;
        QMetaObject::Connection onDestroyed;
        std::function<void()> fire;
    };
    struct Edge {
        Node *dependent;
        // Empty when the whole value is watched; else true while the
        // selected part is unchanged.
        std::function<bool()> unchanged;
    };

    void removeListener(quint64 id);
    void fireListeners();
    bool isUnused() const { return m_listeners.empty() && m_dependents.empty(); }

    QString m_name;
    std::vector<Listener> m_listeners;
    std::vector<Edge> m_dependents;
    std::vector<Node *> m_dependencies;
    std::function<void()> m_forget; // removes the node from its handle or family
    quint64 m_nextListenerId = 1;
    bool m_disposeQueued = false;
};

// Keeps the nodes: runs recomputation in order and discards unused nodes
// after the current task.
class Store : public QObject {
    Q_OBJECT
public:
    static Store &instance();
    ~Store() override;

    // Discards every node that has neither listeners nor dependents. Runs by
    // itself once control is back in the event loop; tests call it directly.
    void flush();
    int liveNodes() const { return m_live; }
    // Discards the node after the current task unless something uses it by
    // then.
    void releaseLater(Node *node);

private:
    friend class Node;
    Store() = default;

    void markDirty(Node *node);
    void changed(Node *node);
    void settle();
    void dispose(Node *node);

    std::deque<Node *> m_dirty;
    std::vector<Node *> m_notify;
    std::vector<Node *> m_candidates;
    bool m_settling = false;
    bool m_flushQueued = false;
    int m_live = 0;
};

template <class T>
class ValueNode : public Node {
public:
    using Node::Node;
    // Derived values that are waiting for recomputation compute first, so a
    // reader never sees a value from before the current change.
    const T &value()
    {
        if (m_dirty) recompute();
        return *m_value;
    }

protected:
    std::optional<T> m_value;
};

// The base of every container: the value, the change test and write-back.
template <class T>
class Container : public ValueNode<T> {
public:
    using Value = T;
    Container() : ValueNode<T>(QString()) {}

    // The first value, read from the global state.
    virtual T build() = 0;
    // Stores the value into the global state; publishes nothing.
    virtual void onUpdate(const T &value) = 0;
    // False for a value this container must not hold now: set() drops it.
    virtual bool accepts(const T &) const { return true; }

    const T &state() const { return *this->m_value; }
    // Stores a new value: unequal values are written back, then listeners
    // and dependents hear of it. Equal values change nothing.
    void set(T next)
    {
        if (!accepts(next) || sameStored(*this->m_value, next)) return;
        this->m_value = std::move(next);
        onUpdate(*this->m_value);
        this->publish();
    }
    template <class F>
    void update(F &&fn)
    {
        set(fn(state()));
    }

    void init(const QString &name)
    {
        this->setName(name);
        this->m_value = build();
    }
};

// Given to derived computations: what they read through it is what they
// depend on.
class Reader {
public:
    explicit Reader(Node *self) : m_self(self) {}

    // Depends on the whole value.
    template <class H>
    auto watch(const H &handle) -> std::decay_t<decltype(handle.obtain().value())>
    {
        auto &node = handle.obtain();
        auto v = node.value();
        link(&node, {});
        return v;
    }
    // Depends only on the part that fn selects: other changes of the input
    // do not recompute this value.
    template <class H, class F>
    auto select(const H &handle, F fn)
    {
        auto &node = handle.obtain();
        using S = std::decay_t<decltype(fn(node.value()))>;
        S selected = fn(node.value());
        link(&node, [&node, fn, selected] { return S(fn(node.value())) == selected; });
        return selected;
    }

private:
    void link(Node *source, std::function<bool()> unchanged);
    Node *m_self;
};

// What every handle offers: read once, or listen tied to a context object.
template <class T>
class Handle {
public:
    using Value = T;
    virtual ~Handle() = default;
    virtual QString name() const = 0;
    // The live node, built when there is none.
    virtual ValueNode<T> &obtain() const = 0;

    T read() const
    {
        auto &node = obtain();
        T v = node.value();
        Store::instance().releaseLater(&node);
        return v;
    }

    // fn gets each new value until context is destroyed; with
    // fireImmediately also the current one, at once.
    void listen(QObject *context, std::function<void(const T &)> fn, bool fireImmediately = false) const
    {
        auto &node = obtain();
        node.addListener(context, [&node, fn] { fn(node.value()); });
        if (fireImmediately) fn(node.value());
    }

    // As listen, for one part of the value: fn runs only when that part
    // changed.
    template <class F, class G>
    void select(QObject *context, F selector, G fn, bool fireImmediately = false) const
    {
        auto &node = obtain();
        using S = std::decay_t<decltype(selector(node.value()))>;
        auto last = std::make_shared<S>(selector(node.value()));
        node.addListener(context, [&node, selector, fn, last] {
            S next = selector(node.value());
            if (next == *last) return;
            *last = std::move(next);
            fn(*last);
        });
        if (fireImmediately) fn(*last);
    }
};

// Operations on a container handle, plain or family member.
template <class C>
class ContainerHandle : public Handle<typename C::Value> {
public:
    using T = typename C::Value;

    ValueNode<T> &obtain() const override { return live(); }

    // The container itself, for its own operations. Call right before use:
    // it stays alive until control is back in the event loop.
    C &notifier() const
    {
        C &c = live();
        Store::instance().releaseLater(&c);
        return c;
    }

    // Stores a value. Without a live container the slice goes straight into
    // the global state and nobody is notified.
    void set(T value) const
    {
        if (C *c = existing()) {
            c->set(std::move(value));
        } else {
            const std::unique_ptr<C> d = detached();
            if (d->accepts(value)) d->onUpdate(value);
        }
    }
    template <class F>
    void update(F &&fn) const
    {
        notifier().update(std::forward<F>(fn));
    }

    virtual C *existing() const = 0;
    virtual C &live() const = 0;

protected:
    // A container that is not kept, used only to write its slice.
    virtual std::unique_ptr<C> detached() const = 0;
};

// A container without argument.
template <class C>
class ContainerProvider final : public ContainerHandle<C> {
public:
    explicit constexpr ContainerProvider(const char *name) : m_name(name) {}
    QString name() const override { return QString::fromLatin1(m_name); }
    C *existing() const override { return m_node; }
    C &live() const override
    {
        if (!m_node) {
            auto *c = new C();
            c->init(name());
            c->setForget([this] { m_node = nullptr; });
            m_node = c;
        }
        return *m_node;
    }

protected:
    std::unique_ptr<C> detached() const override { return std::make_unique<C>(); }

private:
    const char *m_name;
    mutable C *m_node = nullptr;
};

// Members of a family live per argument; equal arguments reach one member.
template <class Arg, class N>
class Members {
public:
    N *find(const Arg &arg) const
    {
        for (const auto &[a, n] : m_members)
            if (a == arg) return n;
        return nullptr;
    }
    void add(const Arg &arg, N *node) { m_members.emplace_back(arg, node); }
    void remove(N *node)
    {
        std::erase_if(m_members, [node](const auto &m) { return m.second == node; });
    }
    int size() const { return int(m_members.size()); }

private:
    std::vector<std::pair<Arg, N *>> m_members;
};

// A family of containers keyed by Arg; C is constructed with the argument.
template <class C, class Arg>
class ContainerFamily {
public:
    explicit constexpr ContainerFamily(const char *name) : m_name(name) {}

    class Member final : public ContainerHandle<C> {
    public:
        Member(const ContainerFamily *family, Arg arg) : m_family(family), m_arg(std::move(arg)) {}
        QString name() const override
        {
            return QString::fromLatin1(m_family->m_name) + u'(' + argText(m_arg) + u')';
        }
        C *existing() const override { return m_family->m_members.find(m_arg); }
        C &live() const override
        {
            if (C *c = existing()) return *c;
            auto *c = new C(m_arg);
            c->init(name());
            const ContainerFamily *family = m_family;
            c->setForget([family, c] { family->m_members.remove(c); });
            m_family->m_members.add(m_arg, c);
            return *c;
        }
        bool operator==(const Member &o) const { return m_family == o.m_family && m_arg == o.m_arg; }

    protected:
        std::unique_ptr<C> detached() const override { return std::make_unique<C>(m_arg); }

    private:
        const ContainerFamily *m_family;
        Arg m_arg;
    };

    Member operator()(Arg arg) const { return Member(this, std::move(arg)); }
    QString name() const { return QString::fromLatin1(m_name); }
    int liveMembers() const { return m_members.size(); }

private:
    const char *m_name;
    mutable Members<Arg, C> m_members;
};

// A value computed from others.
template <class T>
class DerivedNode final : public ValueNode<T> {
public:
    DerivedNode(QString name, std::function<T(Reader &)> compute)
        : ValueNode<T>(std::move(name)), m_compute(std::move(compute))
    {
        recompute();
    }

protected:
    void recompute() override
    {
        this->dropDependencies();
        Reader reader(this);
        T next = m_compute(reader);
        this->m_dirty = false;
        const bool first = !this->m_value;
        if (!first && *this->m_value == next) return;
        this->m_value = std::move(next);
        if (!first) this->publish();
    }

private:
    std::function<T(Reader &)> m_compute;
};

template <class T>
class DerivedProvider final : public Handle<T> {
public:
    using Compute = T (*)(Reader &);
    constexpr DerivedProvider(const char *name, Compute compute) : m_name(name), m_compute(compute) {}
    QString name() const override { return QString::fromLatin1(m_name); }
    ValueNode<T> &obtain() const override
    {
        if (!m_node) {
            auto *n = new DerivedNode<T>(name(), m_compute);
            n->setForget([this] { m_node = nullptr; });
            m_node = n;
        }
        return *m_node;
    }

private:
    const char *m_name;
    Compute m_compute;
    mutable DerivedNode<T> *m_node = nullptr;
};

template <class T, class Arg>
class DerivedFamily {
public:
    using Compute = T (*)(Reader &, const Arg &);
    constexpr DerivedFamily(const char *name, Compute compute) : m_name(name), m_compute(compute) {}

    class Member final : public Handle<T> {
    public:
        Member(const DerivedFamily *family, Arg arg) : m_family(family), m_arg(std::move(arg)) {}
        QString name() const override
        {
            return QString::fromLatin1(m_family->m_name) + u'(' + argText(m_arg) + u')';
        }
        ValueNode<T> &obtain() const override
        {
            if (auto *n = m_family->m_members.find(m_arg)) return *n;
            auto compute = m_family->m_compute;
            auto *n = new DerivedNode<T>(name(), [compute, arg = m_arg](Reader &r) { return compute(r, arg); });
            const DerivedFamily *family = m_family;
            n->setForget([family, n] { family->m_members.remove(n); });
            m_family->m_members.add(m_arg, n);
            return *n;
        }
        bool operator==(const Member &o) const { return m_family == o.m_family && m_arg == o.m_arg; }

    private:
        const DerivedFamily *m_family;
        Arg m_arg;
    };

    Member operator()(Arg arg) const { return Member(this, std::move(arg)); }
    QString name() const { return QString::fromLatin1(m_name); }
    int liveMembers() const { return m_members.size(); }

private:
    const char *m_name;
    Compute m_compute;
    mutable Members<Arg, DerivedNode<T>> m_members;
};

} // namespace store
