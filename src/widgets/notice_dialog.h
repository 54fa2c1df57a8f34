#pragma once
// One notice of the service panel in a dialog over the window: a bell and
// the title, a divider, and the body in the rich-content view with a round
// close button floating over its lower right corner.

#include <QWidget>

#include "widgets/overlay.h"

class QAbstractButton;
class QLabel;
class RichContentView;

namespace noticedialog {
inline constexpr double kWidthFraction = 0.8;
inline constexpr int kMaxWidth = 800;
inline constexpr double kHeightFraction = 0.8;
inline constexpr int kRadius = 12;
inline constexpr int kElevation = 4;
inline constexpr int kBodyEndSpace = 60;   // the close button never covers the last line
inline constexpr int kCloseInset = 16;
inline constexpr int kCloseSize = 40;
inline constexpr int kPadding = 20;
} // namespace noticedialog

class NoticeDialog : public QWidget {
    Q_OBJECT
public:
    NoticeDialog(const QString &title, const QString &content, QWidget *parent = nullptr);

    QString title() const { return m_title; }
    QString content() const { return m_content; }
    RichContentView *body() const { return m_body; }
    QAbstractButton *closeButton() const { return m_close; }

    // The box for a window of this size whose content would need
    // naturalHeight: 80 % of the width, at most 800; at most 80 % of the height.
    static QSize boxSize(const QSize &window, int naturalHeight);

    QSize sizeHint() const override;
    // The route sizes a box by its height for width where it has one: the
    // title wraps, but the box's height is the body's, not its layout's.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    bool event(QEvent *e) override;

private:
    QSize windowSize() const;
    int naturalHeight(int width) const;
    void placeClose();
    void refreshTheme();

    QString m_title;
    QString m_content;
    QWidget *m_bell;
    QLabel *m_titleLabel;
    QWidget *m_divider;
    RichContentView *m_body;
    QAbstractButton *m_close;
};

// Shows the notice over context's window; the result completes when it closes.
RouteResult showNoticeDialog(QWidget *context, const QString &title, const QString &content);
