#pragma once
// Tiles that preview the colour scheme generated from a seed colour.

#include "common/color/scheme.h"
#include "providers/derived.h"

#include <QColor>
#include <QWidget>
#include <functional>
#include <optional>

class CommonCard;
class Grid;

// Gives its subtree a theme whose colours are generated from `color` for the
// brightness of the theme around it. No colour: the system's accent colour.
class PrimaryColorBox : public QWidget {
    Q_OBJECT
public:
    explicit PrimaryColorBox(std::optional<QColor> color, QWidget *parent = nullptr);
    std::optional<QColor> color() const { return m_color; }
    // The seed the scheme was generated from: `color`, else the system's
    // palette or accent colour, never the one chosen in the settings.
    QColor seed() const;
    void refresh();

protected:
    void changeEvent(QEvent *event) override;

private:
    void apply(const ColorSchemeSeed &seed);
    std::optional<QColor> m_color;
    ColorSchemeQuery m_query;
    ColorSchemeSeed m_seed;
    QObject *m_listener = nullptr;
    bool m_listening = false;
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
    bool isSelected() const;
    void setSelected(bool selected);
    bool hasPipette() const { return !color().has_value(); }
    CommonCard *card() const { return m_card; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return w; }
    QSize sizeHint() const override { return {88, 88}; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    std::function<void()> m_onPressed;
    QWidget *m_disc;
    Grid *m_grid;
    CommonCard *m_card = nullptr;
    QWidget *m_corners = nullptr;
    QWidget *m_pipette = nullptr;
};
