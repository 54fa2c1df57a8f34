#pragma once
// A grid of equal columns whose items span one or more columns and either a
// number of square cells or their own height; each goes to the highest free
// place. It is as wide as it is given and as tall as its tallest column.

#include "common/geometry/span_grid.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

struct GridItem {
    int crossAxisCellCount = 1;
    std::optional<int> mainAxisCellCount; // none: the child's own height
    QWidget *child = nullptr;

    // The same spans around builder(child).
    GridItem wrap(const std::function<QWidget *(QWidget *)> &builder) const
    {
        return {crossAxisCellCount, mainAxisCellCount, builder(child)};
    }
};

class Grid : public QWidget {
    Q_OBJECT
public:
    explicit Grid(int crossAxisCount = 1, double mainAxisSpacing = 0, double crossAxisSpacing = 0,
                  QWidget *parent = nullptr);

    int crossAxisCount() const { return m_crossAxisCount; }
    double mainAxisSpacing() const { return m_mainAxisSpacing; }
    double crossAxisSpacing() const { return m_crossAxisSpacing; }
    void setCrossAxisCount(int count);
    void setMainAxisSpacing(double spacing);
    void setCrossAxisSpacing(double spacing);

    // Takes the children over; later items lie above earlier ones.
    void setItems(const QList<GridItem> &items);
    void addItem(const GridItem &item);
    // A child without spans: one column, its own height.
    void addWidget(QWidget *child) { addItem({1, std::nullopt, child}); }
    void setSpans(QWidget *child, int crossAxisCellCount, std::optional<int> mainAxisCellCount);
    QList<GridItem> items() const;

    // The layout for a width, as placed on the last resize.
    spangrid::Layout computeLayout(double width) const;
    // The content is taller than the grid was given: children are clipped.
    bool hasOverflow() const { return m_hasOverflow; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void childEvent(QChildEvent *event) override;

private:
    void relayout();
    void changed();

    struct Entry {
        int crossAxisCellCount = 1;
        std::optional<int> mainAxisCellCount;
        QPointer<QWidget> child;
    };
    int m_crossAxisCount;
    double m_mainAxisSpacing;
    double m_crossAxisSpacing;
    QList<Entry> m_entries;
    bool m_hasOverflow = false;
    bool m_placing = false;
};
