#pragma once
// The frame the sign-in, registration and password reset pages share: wide
// above 700 logical pixels (a decorative side panel and the form column at
// most 420 wide), otherwise one centred column with the form in a card at
// most 400 wide. Also the error banner and the Send button with its
// 60-second countdown that these pages use.

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "widgets/accessible.h"
#include "widgets/icons.h"

class AnimationController;
class QLabel;
class QKeyEvent;
class QScrollArea;
class QVBoxLayout;
class MaterialButton;
class StatusText;
class TimerHandle;

namespace authlayout {
inline constexpr int kWideAbove = 700;
inline constexpr int kColumnMaxWidth = 420;
inline constexpr int kCardMaxWidth = 400;
// The narrow layout's title: black at 26 %, 2 px down, blurred over 4 px.
inline constexpr int kTitleShadowAlpha = 66;
inline constexpr int kTitleShadowOffset = 2;
inline constexpr int kTitleShadowBlur = 4;
// Whether a window of this width shows the wide layout.
inline bool isWide(int width)
{
    return width > kWideAbove;
}
// The card's width in the narrow layout.
int cardWidth(int windowWidth);
} // namespace authlayout

class AuthLayout : public QWidget {
    Q_OBJECT
public:
    // badge: the side panel's icon; sideTitle: the text under it.
    AuthLayout(IconGlyph badge, QWidget *parent = nullptr);

    void setSideTitle(const QString &text);
    // Shown above the card in the narrow layout.
    void setNarrowTitle(const QString &text);
    // Under that title, above the card; none while empty.
    void setNarrowSubtitle(const QString &text);
    QLabel *narrowSubtitle() const { return m_narrowSubtitle; }
    QLabel *narrowTitle() const { return m_narrowTitle; }
    // The column: heading, subtitle, banner and form, in the page's order.
    QVBoxLayout *column() const { return m_columnLayout; }
    // Widgets hidden in the narrow layout (a heading the title repeats).
    void hideWhenNarrow(QWidget *w) { m_wideOnly.append(w); }
    // Children placed 16 px from the top-left and top-right corners.
    void setTopLeft(QWidget *w);
    void setTopRight(QWidget *w);
    bool isWideLayout() const { return m_wide; }
    QWidget *card() const { return m_card; }

Q_SIGNALS:
    void layoutChanged(bool wide);

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void relayout();
    void adoptCorner(QWidget *w);
    void restyle();
    QWidget *m_side;
    QLabel *m_badge;
    QLabel *m_sideTitle;
    QLabel *m_sideRights;
    QScrollArea *m_scroll;
    QWidget *m_holder;
    QLabel *m_narrowTitle;
    QLabel *m_narrowSubtitle;
    QWidget *m_card;
    QVBoxLayout *m_columnLayout;
    QLabel *m_narrowRights;
    QPointer<QWidget> m_topLeft;
    QPointer<QWidget> m_topRight;
    QList<QPointer<QWidget>> m_wideOnly;
    IconGlyph m_glyph;
    bool m_wide = true;
};

// The red box above a form; an optional action (Retry) at its end.
class ErrorBanner : public QWidget {
    Q_OBJECT
public:
    explicit ErrorBanner(QWidget *parent = nullptr);
    void setMessage(const std::optional<QString> &text, IconGlyph icon = IconGlyph::errorOutline);
    QString message() const;
    // Shows an action button with this text, or none for an empty text.
    void setAction(const QString &text);
    MaterialButton *actionButton() const { return m_action; }

Q_SIGNALS:
    void actionTriggered();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void restyle();
    QLabel *m_icon;
    StatusText *m_text;
    MaterialButton *m_action;
    IconGlyph m_glyph = IconGlyph::errorOutline;
};

// "Send", then the seconds left followed by "Seconds" for 60 s after a
// code was sent; one step per second on the current timer source.
class SendCodeButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kSeconds = 60;
    explicit SendCodeButton(QWidget *parent = nullptr);
    ~SendCodeButton() override;
    void startCountdown();
    bool isCounting() const { return m_counting; }
    int secondsLeft() const { return m_left; }
    // Busy (a request runs) disables it too.
    void setBusy(bool busy);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void step();
    void refresh();
    std::shared_ptr<TimerHandle> m_timer;
    bool m_counting = false;
    bool m_busy = false;
    int m_left = kSeconds;
};

// A small spinner, for buttons that wait. It turns only while on screen.
class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(int size, QWidget *parent = nullptr);
    void setColor(const QColor &c);
    QColor color() const { return m_color; }
    // How far it has turned, in degrees (steps of 30).
    int angle() const;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QColor m_color;
    AnimationController *m_turn;
    int m_paintedAngle = -1;
};

// The full-width filled button of the forms: its label with an icon, or a
// spinner while busy. Busy, it refuses every press and says it is
// unavailable, but stays enabled: disabled, it handed the keyboard user's
// focus to the next control while its work ran.
class FormButton : public QAbstractButton, public AccessibleControl {
    Q_OBJECT
public:
    FormButton(const QString &text, IconGlyph icon, QWidget *parent = nullptr);
    void setBusy(bool busy, const QString &busyText = QString());
    bool isBusy() const { return m_busy; }

    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    QString accessibleText() const override { return text(); }
    void addAccessibleState(QAccessible::State &s) const override;
    bool activate() override;
    // The error colour in place of the primary one (sign-out).
    void setErrorTone(bool on)
    {
        m_errorTone = on;
        update();
    }
    // A diagonal gradient of the primary colour in place of the plain fill,
    // the icon before the label instead of after it, and changes of the
    // box (pointer over it, focus, off) over ms instead of at once.
    void setGradient(bool on);
    void setLeadingIcon(bool on);
    void setAnimatedBox(int ms);
    // Wide enough for its label and icon.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override { boxChanged(); }
    void leaveEvent(QEvent *) override { boxChanged(); }
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool hitButton(const QPoint &pos) const override { return !m_busy && QAbstractButton::hitButton(pos); }
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    void boxChanged();
    QFont labelFont() const;
    IconGlyph m_icon;
    bool m_busy = false;
    bool m_errorTone = false;
    bool m_gradient = false;
    bool m_leadingIcon = false;
    QString m_busyText;
    Spinner *m_spinner;
    AnimationController *m_hover = nullptr;
    AnimationController *m_focusLayer = nullptr;
    AnimationController *m_off = nullptr;
};
