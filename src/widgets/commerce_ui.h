#pragma once
// Pieces the plan, payment and order pages share: notices that tests can
// record, labels whose colour follows the theme, tinted boxes, a button
// with a spinner, the warning confirmation and the way back to the first
// route after a payment.

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "models/common_message.h"
#include "widgets/accessible.h"
#include "widgets/buttons.h"
#include "widgets/overlay.h"
#include "widgets/theme.h"
#include "widgets/themed_label.h"

class CommonCircleLoading;

namespace commerceui {

using ColorRole = SchemeColor;

// The text of a message key in the current language.
QString text(const char *key);

// A short notice at the window's status manager; tests install a recorder.
void notify(const QWidget *context, const QString &message);
// The same shown for durationMs.
void notify(const QWidget *context, const QString &message, qint64 durationMs);
// On the colour of its kind (a success on green, a failure on red).
void notify(const QWidget *context, const QString &message, NoticeKind kind,
            qint64 durationMs = CommonMessage::kDurationMs);
void setNotifier(std::function<void(const QString &)> recorder);
// A recorder that hears the kind too.
void setKindNotifier(std::function<void(const QString &, NoticeKind)> recorder);

// Closes every overlay of the window and pops each of its page stacks
// down to its first page.
void popToFirstRoute(QWidget *context);

// The warning confirmation: an orange header with the title, the question
// in an info box, then the cancel and confirm actions. True for confirm,
// false for cancel, none when tapped away. stacked: the confirm action
// full width with the cancel action under it as a text button.
RouteResult showConfirm(QWidget *context, const QString &title, const QString &question, const QString &confirmText,
                        const QString &cancelText, bool stacked = false);

// How long the refresh notices stay: the wait and a success, a failure.
inline constexpr qint64 kRefreshNoticeMs = 1000;
inline constexpr qint64 kRefreshFailedMs = 2000;
// How long the payment page says the panel offers no payment method.
inline constexpr qint64 kNoMethodNoticeMs = 2000;

// A refresh asked for within guardMs of the last one: says how long to wait
// and answers true.
bool refreshTooSoon(const QWidget *context, std::optional<qint64> lastMs, qint64 guardMs);

// Fixes a dialog's width and gives it the height its wrapped texts need
// at that width (a route sizes its content by the size hint alone).
void fitDialog(QWidget *dialog, int width);

// The width of a dialog whose buttons stand side by side: `base`, or more
// when their labels need it (Russian), up to what the narrowest window
// holds. `around`: the margins and spacing of the buttons' row.
int dialogWidthFor(int base, int around, std::initializer_list<const QWidget *> buttons);

// The orange of warnings and waiting messages, as text or icon on the
// theme's surfaces: dark enough on light ones, light on dark ones.
QColor warningColor(bool dark);
// The orange under white text (the confirmations' header).
QColor warningFill();
QColor successColor(bool dark);

} // namespace commerceui

// A rounded box filled (and optionally outlined) in theme colours.
class TintBox : public QWidget {
    Q_OBJECT
public:
    TintBox(commerceui::ColorRole fill, double radius = 12, QWidget *parent = nullptr);
    void setFill(commerceui::ColorRole fill);
    void setBorder(commerceui::ColorRole border, double width = 1);
    // Raised: a soft shadow under the box, drawn in room its contents
    // margins keep around it.
    void setElevation(int elevation);
    // The box itself, inside the room of its shadow.
    QRect boxRect() const;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    commerceui::ColorRole m_fill;
    commerceui::ColorRole m_border;
    double m_borderWidth = 1;
    double m_radius;
    int m_elevation = 0;
};

// A button that shows a small spinner and refuses presses while busy. It
// stays enabled then (drawn and announced as unavailable and busy), so a
// keyboard user who pressed it keeps the focus there.
class BusyButton : public MaterialButton, public AccessibleControl {
    Q_OBJECT
public:
    BusyButton(const QString &text, Kind kind, QWidget *parent = nullptr);
    void setBusy(bool busy);
    // Refuses presses as a busy one does, without a spinner of its own:
    // the work under way shows elsewhere (a progress line beside).
    void setWaiting(bool waiting);
    bool isBusy() const { return m_busy; }
    // Enabled when allowed.
    void setAllowed(bool allowed);

    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    QString accessibleText() const override { return text(); }
    void addAccessibleState(QAccessible::State &s) const override;
    bool activate() override;

protected:
    void resizeEvent(QResizeEvent *) override;
    bool looksPressable() const override { return isEnabled() && !m_busy; }
    bool hitButton(const QPoint &pos) const override { return !m_busy && MaterialButton::hitButton(pos); }
    void keyPressEvent(QKeyEvent *) override;
    void keyReleaseEvent(QKeyEvent *) override;

private:
    void refresh();
    CommonCircleLoading *m_spinner;
    bool m_busy = false;
    bool m_spinnerShown = true;
    bool m_allowed = true;
};

class AnimationController;

// A row of tabs (an icon and a label each) over a highlight that slides to
// the selected one in 200 ms. Left and right move the selection.
class TabStrip : public QWidget {
    Q_OBJECT
public:
    struct Tab {
        IconGlyph icon;
        QString label;
    };
    explicit TabStrip(QList<Tab> tabs, int height = 40, QWidget *parent = nullptr);
    int currentIndex() const { return m_current; }
    void setCurrentIndex(int index);
    void setLabels(const QStringList &labels);
    QAbstractButton *tabButton(int index) const { return m_buttons.value(index); }
    int count() const { return int(m_buttons.size()); }

Q_SIGNALS:
    void currentChanged(int index);

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void shareWidth();
    QList<QAbstractButton *> m_buttons;
    int m_current = 0;
    double m_from = 0;
    AnimationController *m_slide;
};
