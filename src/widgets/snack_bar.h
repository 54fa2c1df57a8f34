#pragma once
// A bar fixed along the bottom edge of the window with a short message on
// the theme's error colour, its corners rounded; it goes by itself after a few seconds, and a
// newer one takes its place.

#include <QPointer>
#include <QWidget>
#include <memory>

#include "widgets/accessible.h"

class TimerHandle;

namespace snackbar {
inline constexpr int kShowMs = 4000;
inline constexpr int kPaddingH = 16;
inline constexpr int kPaddingV = 14;
inline constexpr int kRadius = 10;
} // namespace snackbar

class SnackBar : public QWidget, public AccessibleControl {
    Q_OBJECT
public:
    // Shows `text` over the bottom of context's window.
    static SnackBar *showError(QWidget *context, const QString &text);
    // The bar on screen in context's window, if any.
    static SnackBar *of(const QWidget *context);

    QString text() const { return m_text; }
    QSize sizeHint() const override;

    // A notification, heard when it shows.
    QAccessible::Role accessibleRole() const override { return QAccessible::Notification; }
    QString accessibleText() const override { return m_text; }
    bool activate() override { return false; }

protected:
    void paintEvent(QPaintEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    SnackBar(QWidget *host, const QString &text);
    void place();
    QString m_text;
    std::shared_ptr<TimerHandle> m_timer;
};
