#pragma once
// The settings hub: the extra navigation pages, then the entries that open
// the language options, the theme, the basic and advanced configuration and
// the application options, and last the developer and about pages. It holds
// no settings itself.

#include "widgets/scaffold.h"

#include <QPointer>
#include <QWidget>

class ListItem;
class QScrollArea;
class QVBoxLayout;

// The "More" block: one entry per navigation page the main navigation does
// not show; nothing (no header) when there is none. Rebuilt alone when the
// offered pages change.
class MoreToolsBlock : public QWidget {
    Q_OBJECT
public:
    explicit MoreToolsBlock(QWidget *parent = nullptr);
    QList<ListItem *> entries() const { return m_entries; }

private:
    void rebuild();
    QVBoxLayout *m_layout;
    QList<ListItem *> m_entries;
};

class ToolsView : public BaseScaffold {
    Q_OBJECT
public:
    explicit ToolsView(QWidget *parent = nullptr);
    MoreToolsBlock *moreBlock() const { return m_more; }
    // The entries of the two sections, named after their items
    // (LocaleItem, ThemeItem, ...), in order.
    QList<ListItem *> entries() const;
    QScrollArea *scrollArea() const { return m_scroll; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    QScrollArea *m_scroll;
    QWidget *m_content = nullptr;
    QPointer<MoreToolsBlock> m_more;
    bool m_rebuilding = false;
};
