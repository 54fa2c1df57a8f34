#pragma once
// The daily traffic record: one card per record (day, rate, upload,
// download, total).

#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

#include "enum/enums.h"
#include "models/panel/support_records.h"
#include "models/panel/subscription.h"

class PanelPageState;
class QVBoxLayout;

class RefreshAction;

class TrafficDetailPage : public QWidget {
    Q_OBJECT
public:
    explicit TrafficDetailPage(SheetType type = SheetType::page, QWidget *parent = nullptr);
    ~TrafficDetailPage() override;

    QCoro::Task<> fetchTrafficLogs();
    // The bar's refresh: busy until 500 ms after its fetch ends.
    QCoro::Task<> handleRefresh();

    PanelPageState *state() const { return m_state; }
    RefreshAction *refreshAction() const { return m_refresh; }
    const QList<TrafficLog> &records() const { return m_records; }
    // The record cards, in list order.
    QList<QWidget *> cards() const;

private:
    void render();
    void rebuildCards();
    QWidget *buildCard(const TrafficLog &record);

    PanelPageState *m_state;
    QWidget *m_list;
    QVBoxLayout *m_listLayout;
    RefreshAction *m_refresh;
    QList<TrafficLog> m_records;
    bool m_loading = true;
    bool m_refreshing = false;
    std::optional<QString> m_error;
    quint64 m_fetches = 0;
};
