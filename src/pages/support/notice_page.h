#pragma once
// The notice centre: the panel's notices as expandable cards with an
// optional picture and a rich body. Fetches are spaced two seconds apart.

#include <QJsonObject>
#include <QHash>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

#include "common/support_rules.h"
#include "enum/enums.h"

class PanelPageState;
class QVBoxLayout;

class RefreshAction;
namespace supportui {
class ClickableBox;
} // namespace supportui

class NoticePage : public QWidget {
    Q_OBJECT
public:
    explicit NoticePage(SheetType type = SheetType::page, QWidget *parent = nullptr);
    ~NoticePage() override;

    // Refused (with the "do not refresh frequently" notice) within two
    // seconds of the start of the last accepted fetch.
    QCoro::Task<> fetchNotices();
    void toggleExpanded(int index);

    PanelPageState *state() const { return m_state; }
    RefreshAction *refreshAction() const { return m_refresh; }
    const QList<QJsonObject> &notices() const { return m_notices; }
    bool isExpanded(int index) const { return m_expanded.value(index, false); }
    // The card headers, in list order.
    QList<supportui::ClickableBox *> headers() const;
    QWidget *card(int index) const;

private:
    void render();
    void rebuildCards();
    QWidget *buildCard(int index, const QJsonObject &notice);

    PanelPageState *m_state;
    QWidget *m_list;
    QVBoxLayout *m_listLayout;
    RefreshAction *m_refresh;
    QList<QJsonObject> m_notices;
    QHash<int, bool> m_expanded;
    bool m_loading = true;
    bool m_refreshing = false;
    // The failure of the last fetch, made in the language in force.
    std::function<QString()> m_failure;
    support::ActionGuard m_guard{2000};
};
