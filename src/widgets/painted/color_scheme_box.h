#pragma once
// Tiles that preview the colour scheme generated from a seed colour.

#include "common/color/scheme.h"

#include <QColor>
#include <QWidget>
#include <functional>
#include <optional>

class Grid;

// Gives its subtree a theme whose colours are generated from `color` for the
// brightness of the theme around it. No colour: the system's accent colour.
class PrimaryColorBox : public QWidget {
    Q_OBJECT
public:
    explicit PrimaryColorBox(std::optional<QColor> color, QWidget *parent = nullptr);
    std::optional<QColor> color() const { return m_color; }
    // The scheme variant of the theme settings.
    static void setSchemeVariant(color::SchemeVariant variant);
    static color::SchemeVariant schemeVariant();
    // The seed actually used.
    QColor seed() const;
    void refresh();

protected:
    void changeEvent(QEvent *event) override;

private:
    std::optional<QColor> m_color;
    bool m_refreshing = false;
    bool m_applied = false;
};

// A square selectable tile: a disc of the scheme's primary (left half),
// secondary (top right) and tertiary (bottom right) colours.
class ColorSchemeBox : public PrimaryColorBox {
    Q_OBJECT
public:
    ColorSchemeBox(std::optional<QColor> color, bool selected, std::function<void()> onPressed,
                   QWidget *parent = nullptr);
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    bool hasPipette() const { return !color().has_value(); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return w; }
    QSize sizeHint() const override { return {88, 88}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool m_selected;
    std::function<void()> m_onPressed;
    QColor cardColor() const;
    QWidget *m_disc;
    Grid *m_grid;
    QWidget *m_corners = nullptr;
    QWidget *m_pipette = nullptr;
};
