#pragma once
// A row of a few widgets (a dialog's buttons, a text and a button) that goes
// over into a column when they do not fit side by side at their own widths:
// a narrow window, a language with long words. A widget is never squeezed
// below its size hint, so no label in it is cut.

#include <QList>
#include <QWidget>

class WrapRow : public QWidget {
    Q_OBJECT
public:
    enum class Align {
        // The first at the start, the last at the end; a column is centred.
        spread,
        // Side by side in the middle; a column is centred.
        centre,
        // At the end, as a dialog's actions; a column keeps them at the end.
        end,
        // Sharing the whole width, equally where their labels allow; a
        // column gives each the whole width.
        fill,
    };
    WrapRow(QList<QWidget *> items, Align align, QWidget *parent = nullptr);

    bool isStacked() const { return !fits(width()); }
    // The width the items need side by side.
    int rowWidth() const;
    // The widest item: less room than this cuts it even in a column.
    int widestItem() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    QList<QWidget *> shown() const;
    bool fits(int width) const;
    int columnGap() const;
    void place();
    QList<QWidget *> m_items;
    Align m_align;
};
