#pragma once
// The daily traffic record: a bar chart of upload and download per day
// above one card per record (day, rate, upload, download, total).

#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

#include "enum/enums.h"
#include "models/panel/support_records.h"
#include "models/panel/subscription.h"

class PanelPageState;
class QVBoxLayout;

class RefreshAction;

// Upload and download stacked per day, oldest on the left; hovering a bar
// tells its day's figures.
class TrafficChart : public QWidget {
    Q_OBJECT
public:
    explicit TrafficChart(QWidget *parent = nullptr);
    void setRecords(const QList<TrafficLog> &records);
    // The days drawn, oldest first.
    const QList<TrafficLog> &days() const { return m_days; }
    qint64 maxTotal() const { return m_max; }
    // The bar under x, or -1.
    int barAt(int x) const;
    QRectF plotRect() const;
    QSize sizeHint() const override { return {360, 200}; }
    QSize minimumSizeHint() const override { return {200, 160}; }

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void leaveEvent(QEvent *) override;

private:
    QList<TrafficLog> m_days;
    qint64 m_max = 0;
    int m_hover = -1;
};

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
    TrafficChart *chart() const { return m_chart; }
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
    TrafficChart *m_chart;
    RefreshAction *m_refresh;
    QList<TrafficLog> m_records;
    bool m_loading = true;
    bool m_refreshing = false;
    std::optional<QString> m_error;
    quint64 m_fetches = 0;
};
