/*
 * Encodes a text once at construction and paints the result at whatever size the widget has.
 * Colours the caller leaves unset are taken from the theme at each paint, so a theme change needs
 * no new encoding.
 */
#include "widgets/qr_code_view.h"

#include <QPainter>

#include "widgets/icons.h"
#include "widgets/theme.h"

QrCodeView::QrCodeView(const QString &data, QWidget *parent)
    : QWidget(parent), m_data(data), m_matrix(qrcode::encode(data))
{
    setAccessibleName(data);
}

void QrCodeView::setColors(std::optional<QColor> ink, std::optional<QColor> paper)
{
    m_ink = std::move(ink);
    m_paper = std::move(paper);
    update();
}

QColor QrCodeView::ink() const
{
    if (m_ink) return *m_ink;
    const ThemeData &t = Theme::of(this);
    return t.isDark() ? t.colors.onSurface : QColor(Qt::black);
}

QColor QrCodeView::paper() const
{
    if (m_paper) return *m_paper;
    const ThemeData &t = Theme::of(this);
    return t.isDark() ? t.colors.surface : QColor(Qt::white);
}

void QrCodeView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const int side = std::min(width(), height());
    // The largest centred square: a 300 × 200 widget gives a side of 200 at (50, 0).
    const QRect box((width() - side) / 2, (height() - side) / 2, side, side);
    // An empty matrix means that encoding failed, and the error card below is painted instead.
    if (m_matrix) {
        p.drawImage(box.topLeft(), qrcode::render(*m_matrix, side, ink(), paper()));
        return;
    }
    const color::ColorScheme &c = Theme::colors(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(c.errorContainer);
    p.drawRoundedRect(box, 8, 8);
    // The icon spans from 36 above the middle to 4 below it, and the text starts 10 below, so they
    // do not overlap.
    icons::paint(p, IconGlyph::errorOutline, QRectF(box.center().x() - 20, box.center().y() - 36, 40, 40), c.error);
    p.setPen(c.onErrorContainer);
    p.setFont(Theme::text(this).bodyMedium.font());
    p.drawText(QRect(box.left(), box.center().y() + 10, box.width(), 30), Qt::AlignCenter,
               QStringLiteral("二维码生成失败"));
}
