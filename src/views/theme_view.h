#pragma once
// The theme page's items that edit more than colours: the theme-mode cards,
// pure black and the text scale (applied to the whole window as it changes).

#include <QList>
#include <QWidget>

class CommonCard;
class ListItem;
class QLabel;
class QSlider;
class WatchedRow;

// Three cards (Auto, Light, Dark) under a "Theme mode" header.
class ThemeModeItem : public QWidget {
    Q_OBJECT
public:
    explicit ThemeModeItem(QWidget *parent = nullptr);
    QList<CommonCard *> cards() const { return m_cards; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void build();
    QList<CommonCard *> m_cards;
};

// The switch row and, under it, the slider with its percentage. The slider
// is kept while the value changes, so a drag is never cut off; with text
// scaling off it is greyed and takes no input.
class TextScaleItem : public QWidget {
    Q_OBJECT
public:
    explicit TextScaleItem(QWidget *parent = nullptr);
    WatchedRow *switchRow() const { return m_switch; }
    QSlider *slider() const { return m_slider; }
    QLabel *label() const { return m_label; }
    // Slider steps per unit of scale.
    static constexpr int kSteps = 1000;

private:
    void show(double scale, bool enable);
    WatchedRow *m_switch;
    QSlider *m_slider;
    QLabel *m_label;
};

QWidget *buildPureBlackItem();
// The page: theme mode, theme colour, pure black, text scale.
QWidget *buildThemeView();
