#pragma once
// The status overlay: the card of the notice on screen, floating at the top
// of the window over every page, and the loading card of the narrow layout.

#include <QPointer>
#include <QWidget>

#include "common/color/scheme.h"
#include "manager/status_queue.h"
#include "widgets/accessible.h"

class AnimationController;
class QLabel;
class FadeThroughBox;

namespace statussize {
inline constexpr int kMaxCardWidth = 500;
inline constexpr int kMinCardHeight = 54;
inline constexpr int kSideMargin = 12;
inline constexpr int kTopGap = 8;
inline constexpr int kPaddingH = 16;
inline constexpr int kPaddingV = 8;
inline constexpr int kRadius = 14;
inline constexpr int kResizeMs = 100;
inline constexpr int kLoadingSlideMs = 200;
inline constexpr int kLoadingMarginH = 14;
inline constexpr int kLoadingHeight = 54;
inline constexpr int kCardElevation = 10;
// Room under the loading card for its shadow.
inline constexpr int kLoadingShadow = 6;
// A drag past this part of the card's width swipes it away.
inline constexpr double kSwipeFraction = 0.4;
} // namespace statussize

// The text of notices: the system's text scale, not the application's.
QFont noticeFont(const QWidget *w);

// The first lines of `text` that fit `width`, the last cut with an ellipsis
// when more would follow.
QStringList elideToLines(const QString &text, const QFont &font, int width, int maxLines);

// The first address a notice names (a web address, or a host or IP address
// with a port), which its card offers to copy; empty when it names none.
QString addressIn(const QString &text);

// The room a card's shadow needs around it.
QMargins shadowMargins(int elevation);
// Fills a rounded card with a soft shadow for its elevation.
void paintElevatedCard(QPainter &p, const QRectF &rect, double radius, int elevation, const QColor &fill);

// The card's fill and its text for a kind of notice in a scheme. The fixed
// signal colours stay as they are; the text is white where that reads
// 4.5:1 on them, else black.
struct NoticeColors {
    QColor fill;
    QColor text;
};
NoticeColors noticeColors(NoticeKind kind, const color::ColorScheme &scheme);

// One notice on its card: its whole plain text, wrapped, and the optional
// button. Swiping it sideways dismisses it. A screen reader hears it as a
// notification when it shows.
class StatusCard : public QWidget, public AccessibleControl {
    Q_OBJECT
public:
    explicit StatusCard(const CommonMessage &message, QWidget *parent = nullptr);
    const CommonMessage &message() const { return m_message; }
    QStringList shownLines() const;
    // The height the window has room for; only a text longer than that is
    // cut (with an ellipsis). Unlimited until set.
    void setTextRoom(int pixels);
    QWidget *actionButton() const { return m_button; }
    // Copies the address the notice names; none when it names none.
    QWidget *copyButton() const { return m_copy; }
    // The card itself, inside the room its shadow takes.
    QRect cardRect() const;
    NoticeColors colors() const;
    static QMargins margins();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    QAccessible::Role accessibleRole() const override { return QAccessible::Notification; }
    QString accessibleText() const override { return m_message.text; }
    bool activate() override { return false; }

Q_SIGNALS:
    void dismissed();
    void actionPressed();

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;

private:
    QRect textRect() const;
    int lineLimit() const;
    CommonMessage m_message;
    int m_textRoom;
    QWidget *m_button = nullptr;
    QWidget *m_copy = nullptr;
    QWidget *m_buttonBox = nullptr;
    int m_dragStart = 0;
    int m_dragOffset = 0;
    bool m_dragging = false;
};

// What the loading card says while the TUN authorisation waits: heard as a
// notification named by it. A class of its own: Qt's interfaces answer for
// a plain QWidget or QLabel before the library's.
class WaitingWords : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
};

// The loading card, shown while loading in the narrow layout, and in every
// layout while the TUN authorisation waits for sudo; it slides in from the
// right.
class LoadingIndicator : public QWidget {
    Q_OBJECT
public:
    explicit LoadingIndicator(QWidget *parent = nullptr);
    bool isShown() const { return m_shown; }
    // What the card says: "Loading...", or what the TUN authorisation waits for.
    QLabel *text() const { return m_tunWait->isVisibleTo(m_row) ? m_tunText : m_loadingText; }
    AnimationController *animation() const { return m_animation; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    void refresh();
    void place();
    QWidget *m_row;
    QLabel *m_loadingText = nullptr;
    QWidget *m_tunWait = nullptr;
    QLabel *m_tunText = nullptr;
    AnimationController *m_animation;
    bool m_shown = false;
};

class StatusManager : public QWidget {
    Q_OBJECT
public:
    explicit StatusManager(QWidget *child, QWidget *parent = nullptr);
    ~StatusManager() override;

    // The nearest status manager at or above `context`, else the one of its
    // window (dialogs and sheets lie beside the pages, not inside them);
    // none when the window has none.
    static StatusManager *of(const QWidget *context);
    // Posts a notice. Posting through a context without a manager does nothing.
    static void showNotifier(const QWidget *context, const QString &text,
                             qint64 durationMs = CommonMessage::kDurationMs, NoticeKind kind = NoticeKind::ordinary);

    void message(const QString &text, std::optional<MessageAction> action = std::nullopt,
                 qint64 durationMs = CommonMessage::kDurationMs, NoticeKind kind = NoticeKind::ordinary);
    StatusQueue *queue() const { return m_queue; }
    QWidget *child() const { return m_child; }
    // The card of the notice on screen, if any.
    StatusCard *currentCard() const { return m_card; }
    LoadingIndicator *loadingIndicator() const { return m_loading; }
    QWidget *overlay() const { return m_overlay; }

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    void showMessages();
    int cardWidth() const;
    // The height a notice's text can take below the window's top offset.
    int textRoom() const;
    int targetOverlayHeight() const;
    void layoutOverlay();

    QPointer<QWidget> m_child;
    StatusQueue *m_queue;
    // Lives in the window once shown there (see layoutOverlay).
    QPointer<QWidget> m_overlay;
    FadeThroughBox *m_notice;
    LoadingIndicator *m_loading;
    QPointer<StatusCard> m_card;
    AnimationController *m_resize;
    int m_fromHeight = 0;
    int m_toHeight = 0;
};
