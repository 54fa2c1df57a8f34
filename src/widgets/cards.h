#pragma once
// Cards, chips, the dialog frame and small wrappers.

#include "enum/enums.h"
#include "widgets/accessible.h"
#include "widgets/emoji.h"
#include "widgets/icons.h"
#include "widgets/theme.h"

#include <QGraphicsEffect>
#include <QHash>
#include <QMargins>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QPainter;
class QScrollArea;
class QLabel;
class QTextLayout;
class QTextLine;
class QVBoxLayout;
class TimerHandle;
class WrapRow;

namespace cardsize {
inline constexpr double kBaseInsetH = 16;
inline constexpr double kBaseInsetV = 10;
inline constexpr double kHeaderActionTrim = 8;
inline constexpr double kHeaderActionExtra = 16;
inline constexpr int kHeaderGap = 8;
inline constexpr int kCardIconSize = 20;
inline constexpr int kSelectIconSize = 16;
inline constexpr int kSelectIconPadding = 4;
inline constexpr int kSettingTextRadius = 14;
inline constexpr int kSettingTextPadding = 12;
inline constexpr int kChipHeight = 32;
inline constexpr int kChipRadius = 8;
inline constexpr int kChipPadding = 8;
inline constexpr int kChipLabelInset = 4;
inline constexpr int kChipAvatar = 18;
inline constexpr int kDialogMargin = 40;
inline constexpr int kDialogMaxWidth = 300;
inline constexpr int kDialogMaxHeight = 500;
inline constexpr int kDialogRadius = 28;
inline constexpr int kDialogPadding = 24;
inline constexpr int kDialogTitleGap = 16;
inline constexpr int kDialogActionGap = 8;
inline constexpr int kLongPressMs = 500;
} // namespace cardsize

// ap(16) left and right, ap(10) top and bottom; computed once.
QMargins baseInfoEdgeInsets();
// One line of the title-small style at the current text scale.
int titleSmallHeight();

struct Info {
    QString title;
    IconGlyph icon = IconGlyph::info;
};

// Text on one line, cut with an ellipsis, that offers its whole string in
// a tooltip (on a long press) when it does not fit. A screen reader hears
// the whole string.
class TooltipText : public QWidget, public AccessibleControl {
    Q_OBJECT
public:
    TooltipText(const QString &text, const TextStyle &style, QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const { return m_text; }
    QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }
    QString accessibleText() const override { return m_text; }
    bool activate() override { return false; }
    void setStyle(const TextStyle &style);
    int textWidth() const;
    // Whether the text is cut now.
    bool showsTooltip() const { return needsTooltip(textWidth(), width()); }
    // Where a cut text loses its letters: at its end unless told otherwise
    // (an address keeps its start and its end).
    void setElideMode(Qt::TextElideMode mode);
    // The text as drawn now.
    QString shownText() const;
    // width > available; a value that is not a number never needs one.
    static bool needsTooltip(double textWidth, double available);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;

private:
    QString m_text;
    TextStyle m_style;
    Qt::TextElideMode m_elide = Qt::ElideRight;
    std::shared_ptr<TimerHandle> m_timer;
};

class InfoHeader : public QWidget {
    Q_OBJECT
public:
    InfoHeader(const Info &info, QList<QWidget *> actions = {}, std::optional<QMargins> insets = {},
               QWidget *parent = nullptr);
    QMargins effectiveInsets() const { return m_insets; }
    TooltipText *titleLabel() const { return m_title; }

private:
    QMargins m_insets;
    TooltipText *m_title;
};

// The round check badge laid over selected cards.
class SelectIcon : public QWidget {
    Q_OBJECT
public:
    explicit SelectIcon(QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
};

struct CommonCardOptions {
    bool animateEntry = false;
    bool selected = false;
    std::function<void()> onPressed;
    QWidget *selectedOverlay = nullptr;
    std::optional<Info> info;
    CommonCardType type = CommonCardType::plain;
    double radius = 12;
};

class CommonCard : public QWidget, public AccessibleControl {
    Q_OBJECT
public:
    CommonCard(QWidget *child, CommonCardOptions options, QWidget *parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return m_options.selected; }
    void setOnPressed(std::function<void()> fn);
    const CommonCardOptions &options() const { return m_options; }
    // A new title for the header (after a language change, say).
    void setInfoTitle(const QString &title);
    // The card as placed: itself, or inside the entrance box when
    // `animateEntry` is set.
    QWidget *framed();

    QColor backgroundColor() const;
    QColor foregroundColor() const;
    // None for filled cards.
    std::optional<QColor> outlineColor() const;
    bool isHighlighted() const; // hovered, focused or pressed
    QWidget *overlay() const { return m_overlay; }

    QAccessible::Role accessibleRole() const override;
    QString accessibleText() const override;
    void addAccessibleState(QAccessible::State &s) const override;
    bool activate() override;

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void keyPressEvent(QKeyEvent *) override;
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }
    void focusInEvent(QFocusEvent *) override { update(); }
    void focusOutEvent(QFocusEvent *) override { update(); }
    void resizeEvent(QResizeEvent *) override;

private:
    void refresh();
    CommonCardOptions m_options;
    InfoHeader *m_header = nullptr;
    QPointer<QWidget> m_overlay;
    QWidget *m_framed = nullptr;
    bool m_pressed = false;
};

// A plain card of radius 14 holding one text.
class SettingTextCard : public CommonCard {
    Q_OBJECT
public:
    SettingTextCard(const QString &text, bool selected, std::function<void()> onPressed = {}, QWidget *parent = nullptr);
};

class CommonChip : public QWidget, public AccessibleControl {
    Q_OBJECT
public:
    CommonChip(const QString &label, std::function<void()> onPressed, ChipType type = ChipType::action,
               std::optional<IconGlyph> avatar = {}, QWidget *parent = nullptr);
    QString label() const { return m_label; }
    ChipType type() const { return m_type; }
    // The delete button's area (delete chips only).
    QRect deleteRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    QString accessibleText() const override { return m_label; }
    bool activate() override;

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void keyPressEvent(QKeyEvent *) override;
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    QString m_label;
    std::function<void()> m_onPressed;
    ChipType m_type;
    std::optional<IconGlyph> m_avatar;
    bool m_pressed = false;
};

// The frame of most dialogs: title, a scrolling body whose box is the view
// width − 40 clamped to 0 … 300 wide and at most min(view height − 40, 500)
// high, and an optional action row, whose buttons go one under another
// where they would not fit side by side. The whole dialog keeps 20 px
// clear above and below in what its window leaves overlays: where the
// title and the buttons need more of that, the body is lower.
class CommonDialog : public QWidget {
    Q_OBJECT
public:
    CommonDialog(const QString &title, QWidget *content, QList<QWidget *> actions = {},
                 std::optional<QMargins> contentInsets = {}, QWidget *parent = nullptr);

    struct BoxLimits {
        int width;
        int maxHeight;
    };
    static BoxLimits contentBoxLimits(const QSize &view);
    static QMargins defaultContentInsets();

    QSize contentBoxSize() const;
    bool hasActionRow() const { return m_actionRow != nullptr; }
    QMargins contentInsets() const { return m_contentInsets; }
    // The size the frame was last laid out for.
    QSize viewSize() const { return m_view; }
    void setViewSize(const QSize &view);

protected:
    void paintEvent(QPaintEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *) override;

private:
    void relayoutBox();
    // The window's height less the strip it keeps out of overlays.
    int roomHeight() const;
    // The dialog's height less its body's, at `width`.
    int chromeHeight(int width) const;
    QLabel *m_title;
    QScrollArea *m_scroll;
    QWidget *m_content;
    QWidget *m_actionRow = nullptr;
    WrapRow *m_actions = nullptr;
    QMargins m_contentInsets;
    QSize m_view;
    QPointer<QWidget> m_watched;
};

// Text whose emoji are drawn in the emoji font. Always plain text; a
// screen reader hears all of it.
class EmojiText : public QWidget, public AccessibleControl {
    Q_OBJECT
public:
    enum class Overflow { clip, ellipsis };
    EmojiText(const QString &text, const TextStyle &style, std::optional<int> maxLines = {},
              Overflow overflow = Overflow::clip, QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const { return m_text; }
    QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }
    QString accessibleText() const override { return m_text; }
    bool activate() override { return false; }
    const QList<EmojiRun> &runs() const { return m_runs; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    // Where an emoji stands in the laid-out text.
    struct StandIn {
        int pos;
        QString sequence;
    };
    struct LineBox;
    void prepare(QTextLayout &layout, const QFont &base, int from, int to, const QString &suffix) const;
    QList<LineBox> layOut(QTextLayout &layout, const QFont &base, qreal width) const;
    void drawEmoji(QPainter &p, const QTextLine &line, int offset, int end, qreal baseline, const QFont &base,
                   const QColor &color) const;
    void drawElided(QPainter &p, const LineBox &box, const QFont &base, const QColor &color) const;
    void checkCache(const QFont &base) const;

    QString m_text;
    TextStyle m_style;
    std::optional<int> m_maxLines;
    Overflow m_overflow;
    QList<EmojiRun> m_runs;
    // The text as laid out: one stand-in character for each emoji.
    QString m_laid;
    QList<StandIn> m_standIns;
    // Heights by width and the natural width, for the font they were
    // measured in; layouts ask for them many times per text.
    mutable QString m_cachedFor;
    mutable QHash<int, int> m_heights;
    mutable std::optional<int> m_natural;
};

// Keeps its child alive; there is no lazy list to ask here, so it only
// holds the flag.
class KeepScope : public QWidget {
    Q_OBJECT
public:
    KeepScope(QWidget *child, bool keepAlive, QWidget *parent = nullptr);
    bool keepAlive() const { return m_keepAlive; }

private:
    bool m_keepAlive;
};

// When inactive, pointer input does not reach the child, which stays
// drawn at its size.
class ActivateBox : public QWidget {
    Q_OBJECT
public:
    ActivateBox(QWidget *child, bool active, QWidget *parent = nullptr);
    void setActive(bool active);
    bool isActive() const { return m_active; }
    QWidget *child() const { return m_child; }

private:
    QWidget *m_child;
    bool m_active;
};

// The BT.709 luma with 30 added on every colour channel; alpha unchanged.
QRgb disabledMaskPixel(QRgb premultiplied);

class DisabledEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    using QGraphicsEffect::QGraphicsEffect;

protected:
    void draw(QPainter *painter) override;
};

// Draws its child grey when disabled; the child stays the same widget in
// both forms, so its state survives every switch.
class DisabledMask : public QWidget {
    Q_OBJECT
public:
    DisabledMask(QWidget *child, bool disabled, QWidget *parent = nullptr);
    void setDisabled(bool disabled);
    bool isMaskDisabled() const { return m_disabled; }
    QWidget *keyedBox() const { return m_box; }

private:
    QWidget *m_box;
    bool m_disabled = false;
};
