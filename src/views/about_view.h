#pragma once
// The about page: the installed version and the one-line description on a
// header card, the update check, and five quick taps on the version that
// switch developer mode on.

#include <QPointer>
#include <QWidget>
#include <memory>
#include <qcoro/qcorotask.h>

class TimerHandle;

// A square grid of 1 px lines every `spacing` pixels from the top and the
// left edge, none on the bottom or right edge itself.
class GridPainter : public QWidget {
    Q_OBJECT
public:
    GridPainter(const QColor &color, double strokeWidth = 1, int spacing = 20, QWidget *parent = nullptr);
    void setColor(const QColor &color);
    QColor color() const { return m_color; }
    // Draws the grid over a canvas of `size`.
    void paintGrid(QPainter &painter, const QSize &size) const;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QColor m_color;
    double m_strokeWidth;
    int m_spacing;
};

// Counts taps on its child: five with less than 1 s between each run the
// callback; a pause of 1 s starts the count anew.
class DeveloperModeDetector : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTaps = 5;
    static constexpr int kResetMs = 1000;
    DeveloperModeDetector(QWidget *child, std::function<void()> onEnable, QWidget *parent = nullptr);
    ~DeveloperModeDetector() override;
    void handleTap();
    int count() const { return m_count; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void resetCounter();
    std::function<void()> m_onEnable;
    int m_count = 0;
    std::shared_ptr<TimerHandle> m_timer;
};

class AboutView : public QWidget {
    Q_OBJECT
public:
    explicit AboutView(QWidget *parent = nullptr);
    DeveloperModeDetector *detector() const { return m_detector; }
    QWidget *header() const { return m_header; }
    QWidget *checkUpdateCard() const { return m_card; }
    QCoro::Task<> checkUpdate();

private:
    DeveloperModeDetector *m_detector;
    QWidget *m_header;
    QWidget *m_card;
};

// The installed version ("1.2.3").
QString installedVersion();
