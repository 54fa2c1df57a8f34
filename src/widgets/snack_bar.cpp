/*
 * Shows at most one visible error bar per window, as a direct child of the top-level widget.
 * showError hides the bar in place before it builds the next; the new bar places and raises itself
 * and starts the timer that closes and thereby deletes it. sizeHint and paintEvent lay the text
 * out in the same font and, as the bar spans its host, the same width, so the height fits what is
 * drawn.
 */
#include "widgets/snack_bar.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

#include "common/timer_source.h"
#include "widgets/theme.h"
#include "widgets/themed_label.h"

SnackBar::SnackBar(QWidget *host, const QString &text) : QWidget(host), m_text(text)
{
    setAttribute(Qt::WA_DeleteOnClose);
    host->installEventFilter(this);
    QPointer<SnackBar> self(this);
    m_timer = TimerSource::current().singleShot(snackbar::kShowMs, this, [self] {
        if (self) self->close();
    });
    place();
    show();
    raise();
}

SnackBar *SnackBar::of(const QWidget *context)
{
    if (!context) return nullptr;
    // Visibility is asked relative to the parent, so a bar still counts while its window is
    // hidden, but one that showError has replaced does not.
    for (SnackBar *bar : context->window()->findChildren<SnackBar *>(Qt::FindDirectChildrenOnly))
        if (bar->isVisibleTo(bar->parentWidget())) return bar;
    return nullptr;
}

SnackBar *SnackBar::showError(QWidget *context, const QString &text)
{
    if (!context) return nullptr;
    if (SnackBar *old = of(context)) {
        // deleteLater waits for the event loop; hiding takes the old bar off at once.
        old->hide();
        old->deleteLater();
    }
    return new SnackBar(context->window(), text);
}

QSize SnackBar::sizeHint() const
{
    const QWidget *host = parentWidget();
    const int width = host ? host->width() : 360;
    // The whole text, wrapped; an address or token longer than a line is
    // broken inside, not cut at the edge.
    QTextLayout layout;
    const qreal lines = layOutAnywhere(layout, m_text, Theme::text(this).bodyMedium.font(), width - 2 * snackbar::kPaddingH);
    // Rounded up so the last line is not cut: 40.2 of text gives 41 + 2 * 14 = 69.
    return {width, int(std::ceil(lines)) + 2 * snackbar::kPaddingV};
}

void SnackBar::place()
{
    QWidget *host = parentWidget();
    if (!host) return;
    const QSize s = sizeHint();
    setGeometry(0, host->height() - s.height(), host->width(), s.height());
}

bool SnackBar::eventFilter(QObject *watched, QEvent *event)
{
    // The host's width decides where the text wraps, so a resize can change the bar's height as
    // well as its position.
    if (watched == parentWidget() && event->type() == QEvent::Resize) place();
    return QWidget::eventFilter(watched, event);
}

void SnackBar::paintEvent(QPaintEvent *)
{
    const auto &c = Theme::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(c.error);
    p.drawRoundedRect(QRectF(rect()), snackbar::kRadius, snackbar::kRadius);
    p.setPen(c.onError);
    const QRect box = rect().adjusted(snackbar::kPaddingH, snackbar::kPaddingV, -snackbar::kPaddingH, -snackbar::kPaddingV);
    QTextLayout layout;
    const qreal lines = layOutAnywhere(layout, m_text, Theme::text(this).bodyMedium.font(), box.width());
    layout.draw(&p, QPointF(box.left(), box.top() + (box.height() - lines) / 2));
}
