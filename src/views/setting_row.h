#pragma once
// A settings row that watches one part of one state container. The row's
// widget is built from the current value; it is built again when that part
// changes and when the language changes, never for other fields. Writes go
// through the container with a function of its value at the moment of the
// write, so an edit never undoes a change made meanwhile elsewhere.

#include "widgets/icons.h"
#include "widgets/input_pages.h"
#include "widgets/list_item.h"

#include <QIcon>

#include <QPointer>
#include <QWidget>
#include <functional>

class QVBoxLayout;

using TextFn = std::function<QString()>;

class WatchedRow : public QWidget {
    Q_OBJECT
public:
    explicit WatchedRow(std::function<QWidget *()> build, QWidget *parent = nullptr);
    // Builds the row again from the current value.
    void rebuild();
    QWidget *current() const { return m_current; }
    // The list item shown now, when the row is one.
    ListItem *item() const;
    int builds() const { return m_builds; }
    // The name tests and the focus find the row by, through its rebuilds.
    void setName(const QString &name);

protected:
    void changeEvent(QEvent *event) override;

private:
    QVariant rebuildKey() const;
    std::function<QWidget *()> m_build;
    QVBoxLayout *m_layout;
    QPointer<QWidget> m_current;
    int m_builds = 0;
};

// A row of `handle`'s container rebuilt whenever selector(value) changes;
// build gets the selected part.
template <class H, class S, class B>
WatchedRow *watchedRow(const H &handle, S selector, B build)
{
    auto *row = new WatchedRow([handle = &handle, selector, build] { return build(selector(handle->read())); });
    handle.select(row, selector, [row](const auto &) { row->rebuild(); });
    return row;
}

// The options of a switch row: title, optional subtitle, value, write.
ListItemOptions switchOptions(const QString &title, const std::optional<QString> &subtitle, bool value,
                              std::function<void(bool)> write, std::optional<IconGlyph> icon = {});

// One field of a container's record R: how to read it and how to make a
// copy of a record with only it replaced (nested records level by level).
template <class R, class T>
struct RecordField {
    std::function<T(const R &)> get;
    std::function<R(const R &, const T &)> set;
};

template <class R, class T>
RecordField<R, T> memberField(T R::*member)
{
    return {[member](const R &r) { return r.*member; },
            [member](const R &r, const T &v) { return r.with(member, v); }};
}

// Writes the field into the container's value as it is at this moment.
template <class H, class R, class T>
void writeField(const H &handle, const RecordField<R, T> &field, T value)
{
    auto set = field.set;
    handle.notifier().updateState([set, value](const R &current) { return set(current, value); });
}

inline WatchedRow *namedRow(WatchedRow *row, const char *name)
{
    row->setName(QString::fromLatin1(name));
    return row;
}

// A switch row over a bool field; `on` tells what the switch shows.
template <class H, class R, class T>
WatchedRow *switchRow(const H &handle, const char *name, TextFn title, std::optional<TextFn> subtitle,
                      RecordField<R, T> field, std::function<bool(const T &)> on, std::function<T(bool)> valueFor,
                      std::optional<IconGlyph> icon = {})
{
    const H *h = &handle;
    return namedRow(watchedRow(handle, field.get,
                               [h, title, subtitle, field, on, valueFor, icon](const T &value) -> QWidget * {
                                   return new ListItem(switchOptions(
                                       title(), subtitle ? std::optional<QString>((*subtitle)()) : std::nullopt,
                                       on(value), [h, field, valueFor](bool v) { writeField(*h, field, valueFor(v)); },
                                       icon));
                               }),
                    name);
}

template <class H, class R>
WatchedRow *switchRow(const H &handle, const char *name, TextFn title, std::optional<TextFn> subtitle,
                      RecordField<R, bool> field, std::optional<IconGlyph> icon = {})
{
    return switchRow<H, R, bool>(handle, name, std::move(title), std::move(subtitle), std::move(field),
                                 [](const bool &v) { return v; }, [](bool v) { return v; }, icon);
}

// The scrolling body of a settings page whose section headings follow the
// language.
class SettingsListView : public QWidget {
    Q_OBJECT
public:
    // name: what a screen reader calls the scrolling list (the page title).
    explicit SettingsListView(TextFn name, QWidget *parent = nullptr);
    // A section: its heading (when given) and rows with dividers.
    void addSection(const QList<QWidget *> &rows, std::function<QString()> title = {}, bool isFirst = false);
    void addWidget(QWidget *w);
    // Ends the list; call once after the last section.
    void finish();
    QList<WatchedRow *> rows() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    TextFn m_name;
    QWidget *m_scroll = nullptr;
    QList<QWidget *> m_items;
    QList<QPair<QPointer<ListHeader>, std::function<QString()>>> m_headers;
};

// Whole-map edits of a map setting go through key-value pairs in order.
template <class M>
StringPairs mapToPairs(const M &m)
{
    StringPairs out;
    if constexpr (requires { m.constBegin().key(); }) {
        for (auto it = m.constBegin(); it != m.constEnd(); ++it) out.append({it.key(), it.value()});
    } else {
        for (const auto &[k, v] : m) out.append({k, v});
    }
    return out;
}
template <class M>
M pairsToMap(const StringPairs &pairs)
{
    M m;
    for (const auto &[k, v] : pairs) m.insert(k, v);
    return m;
}
