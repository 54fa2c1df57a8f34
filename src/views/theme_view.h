#pragma once
// The theme page's items that edit more than colours: the theme-mode cards,
// pure black and the text scale (applied to the whole window as it changes).

#include <QList>
#include <QSlider>
#include <QWidget>

class CommonCard;
class ListItem;
class QBoxLayout;
class QLabel;
class QScrollArea;
class QSpacerItem;
class WatchedRow;

// Three cards (Auto, Light, Dark) under a "Theme mode" header.
class ThemeModeItem : public QWidget {
    Q_OBJECT
public:
    explicit ThemeModeItem(QWidget *parent = nullptr);
    QList<CommonCard *> cards() const { return m_cards; }
    // The cards show the icon above the label: the row is too narrow for
    // the three with the icon beside it.
    bool isStacked() const { return m_stacked; }

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void build();
    void fitCards();
    void setCardsLook(bool stacked);
    struct CardParts {
        QBoxLayout *content;
        QSpacerItem *least;
        QWidget *icon;
        QLabel *label;
    };
    QList<CommonCard *> m_cards;
    QList<CardParts> m_parts;
    QWidget *m_row = nullptr;
    QScrollArea *m_scroll = nullptr;
    bool m_stacked = false;
};

// The text-scale slider in the newer Material 3 look: a 16 px track with a
// gap on each side of a 4 x 44 handle (2 px wide while focused or pressed),
// a stop dot at the end, colours read from the theme at every paint. A
// press anywhere on the track moves the handle there.
class ScaleSlider : public QSlider {
    Q_OBJECT
public:
    explicit ScaleSlider(QWidget *parent = nullptr);
    // The handle's width; the states are tested in this order.
    static int thumbWidth(bool disabled, bool hovered, bool focused, bool pressed);
    static constexpr int kTrackHeight = 16;
    static constexpr int kThumbHeight = 44;
    static constexpr int kTrackGap = 6;
    // Where the track starts and ends.
    QRectF trackRect() const;
    // The handle's centre for a value.
    double thumbCenter(int value) const;
    bool isHovered() const { return m_hovered; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    int valueAt(double x) const;
    bool m_hovered = false;
};

// The switch row and, under it, the slider with its percentage. The slider
// is kept while the value changes, so a drag is never cut off; with text
// scaling off it is greyed and takes no input.
class TextScaleItem : public QWidget {
    Q_OBJECT
public:
    explicit TextScaleItem(QWidget *parent = nullptr);
    WatchedRow *switchRow() const { return m_switch; }
    ScaleSlider *slider() const { return m_slider; }
    QLabel *label() const { return m_label; }
    // Slider steps per unit of scale.
    static constexpr int kSteps = 1000;

private:
    void show(double scale, bool enable);
    WatchedRow *m_switch;
    ScaleSlider *m_slider;
    QLabel *m_label;
};

QWidget *buildPureBlackItem();
// The page: theme mode, theme colour, pure black, text scale.
QWidget *buildThemeView();
