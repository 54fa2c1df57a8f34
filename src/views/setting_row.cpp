/*
 * Holds the two containers of a settings page: a row that swaps its one child for a freshly built
 * one, and a list that gathers widgets and then puts them into one scroll area. On a language
 * change the row builds its child again, while the list keeps its widgets and only rewrites its
 * headings and accessible name. The list is filled first and finish() comes last, because it lays
 * out what has been gathered by then.
 */
#include "views/setting_row.h"

#include "widgets/theme.h"
#include "widgets/layout_items.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

// build runs already in here, so whatever it reads must be ready before the row is made.
WatchedRow::WatchedRow(std::function<QWidget *()> build, QWidget *parent)
    : QWidget(parent), m_build(std::move(build)), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    rebuild();
}

void WatchedRow::rebuild()
{
    // A keyboard user who switched the row stays on it, and Tab goes on
    // from here rather than from the end of the window.
    const RebuildFocus keepFocus(this);
    // The old row may be running the very tap that led here: it goes later.
    if (m_current) {
        m_layout->removeWidget(m_current);
        discardWidget(m_current);
    }
    m_current = m_build();
    ++m_builds;
    setRebuildKey(m_current, rebuildKey());
    m_layout->addWidget(m_current);
    // Focus given to the row passes to the widget shown. The proxy is set on each rebuild because
    // the former one pointed at the replaced widget.
    setFocusProxy(m_current);
}

QVariant WatchedRow::rebuildKey() const
{
    // Named rows keep their key when the page around them is built again.
    if (!objectName().isEmpty()) return objectName();
    // The address stays the same through this row's own rebuilds, but a row made anew for the same
    // setting has another.
    return QVariant::fromValue(reinterpret_cast<quintptr>(this));
}

void WatchedRow::setName(const QString &name)
{
    setObjectName(name);
    // The constructor has already built the widget under the unnamed key, so it must be given the
    // new one.
    if (m_current) setRebuildKey(m_current, rebuildKey());
}

ListItem *WatchedRow::item() const
{
    if (!m_current) return nullptr;
    if (auto *i = qobject_cast<ListItem *>(m_current.data())) return i;
    return m_current->findChild<ListItem *>();
}

void WatchedRow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange && m_current) rebuild();
    QWidget::changeEvent(event);
}

ListItemOptions switchOptions(const QString &title, const std::optional<QString> &subtitle, bool value,
                              std::function<void(bool)> write, std::optional<IconGlyph> icon)
{
    ListItemOptions o;
    o.icon = icon;
    o.title = title;
    o.subtitle = subtitle;
    o.padding = QMargins(16, 0, 8, 0);
    o.delegate = SwitchDelegate{value, std::move(write)};
    return o;
}

SettingsListView::SettingsListView(TextFn name, QWidget *parent) : QWidget(parent), m_name(std::move(name)) {}

void SettingsListView::addSection(const QList<QWidget *> &rows, std::function<QString()> title, bool isFirst)
{
    const QList<QWidget *> section =
        generateSection(rows, title ? std::optional<QString>(title()) : std::nullopt, isFirst);
    // Keeps the function beside the heading, not its text, so that changeEvent can ask for the
    // text again in the new language.
    if (title && !section.isEmpty())
        if (auto *header = qobject_cast<ListHeader *>(section.first())) m_headers.append({header, title});
    m_items += section;
}

void SettingsListView::addWidget(QWidget *w)
{
    m_items.append(w);
}

void SettingsListView::finish()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll = generateListView(m_items);
    if (m_name) m_scroll->setAccessibleName(m_name());
    layout->addWidget(m_scroll);
}

QList<WatchedRow *> SettingsListView::rows() const
{
    return findChildren<WatchedRow *>();
}

void SettingsListView::changeEvent(QEvent *event)
{
    // m_scroll is null until finish() has run, and a language change may come earlier.
    if (event->type() == QEvent::LanguageChange && m_scroll && m_name) m_scroll->setAccessibleName(m_name());
    if (event->type() == QEvent::LanguageChange)
        for (const auto &[header, title] : m_headers)
            if (header) header->titleLabel()->setText(title());
    QWidget::changeEvent(event);
}
