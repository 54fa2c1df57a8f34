#include "widgets/cards.h"

#include "common/color_ext.h"
#include "common/timer_source.h"
#include "widgets/animated_boxes.h"
#include "widgets/buttons.h"

#include <QLabel>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QToolTip>
#include <QVBoxLayout>
#include <cmath>

using namespace cardsize;

namespace {

// A rectangle with continuous (superellipse-like) corners: the corner
// curve starts further out than a circular arc and eases into the sides.
QPainterPath continuousRect(const QRectF &r, double radius)
{
    QPainterPath path;
    radius = std::min({radius, r.width() / 2, r.height() / 2});
    if (radius <= 0) {
        path.addRect(r);
        return path;
    }
    const double k = 1.28; // how far the curve reaches along each side
    const double e = std::min(radius * k, std::min(r.width(), r.height()) / 2);
    const double c = e * 0.45;
    path.moveTo(r.left() + e, r.top());
    path.lineTo(r.right() - e, r.top());
    path.cubicTo(r.right() - c, r.top(), r.right(), r.top() + c, r.right(), r.top() + e);
    path.lineTo(r.right(), r.bottom() - e);
    path.cubicTo(r.right(), r.bottom() - c, r.right() - c, r.bottom(), r.right() - e, r.bottom());
    path.lineTo(r.left() + e, r.bottom());
    path.cubicTo(r.left() + c, r.bottom(), r.left(), r.bottom() - c, r.left(), r.bottom() - e);
    path.lineTo(r.left(), r.top() + e);
    path.cubicTo(r.left(), r.top() + c, r.left() + c, r.top(), r.left() + e, r.top());
    path.closeSubpath();
    return path;
}

int lineHeight(const TextStyle &s)
{
    return int(std::ceil(s.height * Theme::textScale()));
}

QHBoxLayout *row(QWidget *w, const QMargins &m = {}, int spacing = 0)
{
    auto *l = new QHBoxLayout(w);
    l->setContentsMargins(m);
    l->setSpacing(spacing);
    return l;
}

} // namespace

QMargins baseInfoEdgeInsets()
{
    static const QMargins m = [] {
        const int h = int(std::lround(ap(kBaseInsetH)));
        const int v = int(std::lround(ap(kBaseInsetV)));
        return QMargins(h, v, h, v);
    }();
    return m;
}

int titleSmallHeight()
{
    return lineHeight(Theme::application().text.titleSmall);
}

// TooltipText -------------------------------------------------------------------

TooltipText::TooltipText(const QString &text, const TextStyle &style, QWidget *parent)
    : QWidget(parent), m_text(text), m_style(style)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void TooltipText::setText(const QString &text)
{
    m_text = text;
    updateGeometry();
    update();
}

void TooltipText::setStyle(const TextStyle &style)
{
    m_style = style;
    updateGeometry();
    update();
}

int TooltipText::textWidth() const
{
    return QFontMetrics(m_style.font()).horizontalAdvance(m_text);
}

bool TooltipText::needsTooltip(double textWidth, double available)
{
    if (std::isnan(textWidth) || std::isnan(available)) return false;
    return textWidth > available;
}

QSize TooltipText::sizeHint() const
{
    return QSize(textWidth(), lineHeight(m_style));
}

QSize TooltipText::minimumSizeHint() const
{
    return QSize(0, lineHeight(m_style));
}

void TooltipText::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setFont(m_style.font());
    p.setPen(m_style.color.isValid() ? m_style.color : palette().color(QPalette::WindowText));
    // Cut only when the measured text does not fit, so the cut and the
    // tooltip always agree.
    const QString shown = showsTooltip() ? QFontMetrics(p.font()).elidedText(m_text, Qt::ElideRight, width()) : m_text;
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

void TooltipText::mousePressEvent(QMouseEvent *e)
{
    e->ignore();
    if (!showsTooltip()) return;
    if (m_timer) m_timer->cancel();
    m_timer = TimerSource::current().singleShot(cardsize::kLongPressMs, this, [this] {
        // Above the text when there is room, else below.
        const QPoint above = mapToGlobal(QPoint(0, -lineHeight(m_style) - 8));
        QToolTip::showText(above, m_text, this);
    });
}

void TooltipText::mouseReleaseEvent(QMouseEvent *e)
{
    e->ignore();
    if (m_timer) m_timer->cancel();
}

// InfoHeader ----------------------------------------------------------------------

InfoHeader::InfoHeader(const Info &info, QList<QWidget *> actions, std::optional<QMargins> insets, QWidget *parent)
    : QWidget(parent)
{
    m_insets = insets.value_or(baseInfoEdgeInsets());
    if (!actions.isEmpty()) {
        const int trim = int(std::lround(ap(kHeaderActionTrim)));
        m_insets.setTop(std::max(0, m_insets.top() - trim));
        m_insets.setBottom(std::max(0, m_insets.bottom() - trim));
    }
    auto *l = row(this, m_insets, kHeaderGap);
    const auto &theme = Theme::of(parent ? parent : this);

    auto *leading = new QWidget(this);
    auto *ll = row(leading, {}, kHeaderGap);
    auto *icon = new QWidget(leading);
    icon->setFixedSize(kCardIconSize, kCardIconSize);
    struct IconPainter : QObject {
        IconGlyph g;
        bool eventFilter(QObject *o, QEvent *e) override
        {
            if (e->type() != QEvent::Paint) return false;
            auto *w = static_cast<QWidget *>(o);
            QPainter p(w);
            icons::paint(p, g, QRectF(w->rect()), Theme::colors(w).onSurfaceVariant);
            return true;
        }
    };
    auto *ip = new IconPainter;
    ip->g = info.icon;
    ip->setParent(icon);
    icon->installEventFilter(ip);
    ll->addWidget(icon);
    m_title = new TooltipText(info.title, theme.text.titleSmall.withColor(theme.colors.onSurfaceVariant), leading);
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    ll->addWidget(m_title, 1);
    l->addWidget(leading, 1);

    if (!actions.isEmpty()) {
        auto *box = new QWidget(this);
        box->setFixedHeight(titleSmallHeight() + int(std::lround(ap(kHeaderActionExtra))));
        auto *bl = row(box);
        bl->addStretch();
        for (QWidget *a : actions) bl->addWidget(a);
        l->addWidget(box, 0);
    }
}

// SelectIcon ------------------------------------------------------------------------

SelectIcon::SelectIcon(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SelectIcon::sizeHint() const
{
    const int d = kSelectIconSize + 2 * kSelectIconPadding;
    return {d, d};
}

void SelectIcon::paintEvent(QPaintEvent *)
{
    const auto &c = Theme::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r((width() - sizeHint().width()) / 2.0, (height() - sizeHint().height()) / 2.0, sizeHint().width(),
                   sizeHint().height());
    p.setPen(Qt::NoPen);
    p.setBrush(c.inversePrimary);
    p.drawEllipse(r);
    icons::paint(p, IconGlyph::check, r.adjusted(kSelectIconPadding, kSelectIconPadding, -kSelectIconPadding, -kSelectIconPadding),
                 c.onSurface);
}

// CommonCard ------------------------------------------------------------------------

CommonCard::CommonCard(QWidget *child, CommonCardOptions options, QWidget *parent)
    : QWidget(parent), m_options(std::move(options))
{
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(m_options.onPressed ? Qt::StrongFocus : Qt::NoFocus);
    if (m_options.onPressed) setCursor(Qt::PointingHandCursor);
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    if (m_options.info) {
        QMargins insets = baseInfoEdgeInsets();
        insets.setBottom(0);
        m_header = new InfoHeader(*m_options.info, {}, insets, this);
        l->addWidget(m_header);
    }
    if (child) l->addWidget(child, 1);
    if (m_options.selectedOverlay) {
        m_overlay = m_options.selectedOverlay;
        m_overlay->setParent(this);
        m_overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    refresh();
}

QWidget *CommonCard::framed()
{
    if (!m_options.animateEntry) return this;
    if (!m_framed) m_framed = new FadeScaleEnterBox(this);
    return m_framed;
}

void CommonCard::setInfoTitle(const QString &title)
{
    if (!m_options.info || !m_header) return;
    m_options.info->title = title;
    m_header->titleLabel()->setText(title);
}

void CommonCard::setSelected(bool selected)
{
    if (m_options.selected == selected) return;
    m_options.selected = selected;
    refresh();
}

void CommonCard::setOnPressed(std::function<void()> fn)
{
    m_options.onPressed = std::move(fn);
    setFocusPolicy(m_options.onPressed ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(m_options.onPressed ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void CommonCard::refresh()
{
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, foregroundColor());
    pal.setColor(QPalette::Text, foregroundColor());
    setPalette(pal);
    if (m_overlay) {
        m_overlay->setVisible(m_options.selected);
        m_overlay->setGeometry(rect());
        m_overlay->raise();
    }
    update();
}

QColor CommonCard::backgroundColor() const
{
    const auto &c = Theme::colors(this);
    if (m_options.type == CommonCardType::filled)
        return m_options.selected ? colorext::opacity80(c.secondaryContainer) : c.surfaceContainerHigh;
    return m_options.selected ? c.secondaryContainer : c.surfaceContainerLow;
}

QColor CommonCard::foregroundColor() const
{
    const auto &c = Theme::colors(this);
    return m_options.selected ? c.onSecondaryContainer : c.onSurfaceVariant;
}

bool CommonCard::isHighlighted() const
{
    return m_pressed || underMouse() || hasFocus();
}

std::optional<QColor> CommonCard::outlineColor() const
{
    if (m_options.type == CommonCardType::filled) return std::nullopt;
    const auto &c = Theme::colors(this);
    if (isHighlighted()) return m_options.selected ? colorext::opacity80(c.primary) : colorext::opacity60(c.primary);
    return m_options.selected ? c.primary : c.surfaceContainerHighest;
}

void CommonCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = continuousRect(r, m_options.radius);
    p.fillPath(shape, backgroundColor());
    if (m_pressed && m_options.onPressed) p.fillPath(shape, colorext::withAlpha(foregroundColor(), 26));
    if (auto outline = outlineColor()) {
        p.setPen(QPen(*outline, 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(shape);
    }
}

void CommonCard::mousePressEvent(QMouseEvent *e)
{
    if (!m_options.onPressed || e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    m_pressed = true;
    update();
}

void CommonCard::mouseReleaseEvent(QMouseEvent *e)
{
    if (!m_pressed) {
        e->ignore();
        return;
    }
    m_pressed = false;
    update();
    if (rect().contains(e->position().toPoint()) && m_options.onPressed) m_options.onPressed();
}

void CommonCard::keyPressEvent(QKeyEvent *e)
{
    if (m_options.onPressed && (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
        m_options.onPressed();
        return;
    }
    QWidget::keyPressEvent(e);
}

void CommonCard::resizeEvent(QResizeEvent *)
{
    if (m_overlay) m_overlay->setGeometry(rect());
}

SettingTextCard::SettingTextCard(const QString &text, bool selected, std::function<void()> onPressed, QWidget *parent)
    : CommonCard(nullptr, {false, selected, std::move(onPressed), nullptr, std::nullopt, CommonCardType::plain, double(kSettingTextRadius)},
                 parent)
{
    auto *label = new TooltipText(text, Theme::of(this).text.bodyMedium, this);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *inner = new QWidget(this);
    auto *il = row(inner, QMargins(kSettingTextPadding, kSettingTextPadding, kSettingTextPadding, kSettingTextPadding));
    il->addWidget(label);
    layout()->addWidget(inner);
}

// CommonChip ------------------------------------------------------------------------

CommonChip::CommonChip(const QString &label, std::function<void()> onPressed, ChipType type,
                       std::optional<IconGlyph> avatar, QWidget *parent)
    : QWidget(parent), m_label(label), m_onPressed(std::move(onPressed)), m_type(type), m_avatar(avatar)
{
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

QSize CommonChip::sizeHint() const
{
    const QFontMetrics fm(Theme::text(this).labelLarge.font());
    int w = kChipPadding + kChipLabelInset + fm.horizontalAdvance(m_label) + kChipLabelInset + kChipPadding;
    if (m_avatar) w += kChipAvatar;
    if (m_type == ChipType::delete_) w += kChipAvatar;
    return {w, kChipHeight};
}

QRect CommonChip::deleteRect() const
{
    if (m_type != ChipType::delete_) return {};
    return QRect(width() - kChipPadding - kChipAvatar, (height() - kChipAvatar) / 2, kChipAvatar, kChipAvatar);
}

void CommonChip::paintEvent(QPaintEvent *)
{
    const auto &theme = Theme::of(this);
    const auto &c = theme.colors;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(r, kChipRadius, kChipRadius);
    p.setPen(QPen(c.outlineVariant, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
    if (underMouse() && (m_type == ChipType::action || m_pressed)) p.fillPath(shape, colorext::withAlpha(c.onSurfaceVariant, 20));
    int x = kChipPadding;
    if (m_avatar) {
        icons::paint(p, *m_avatar, QRectF(x, (height() - kChipAvatar) / 2.0, kChipAvatar, kChipAvatar), c.primary);
        x += kChipAvatar;
    }
    x += kChipLabelInset;
    p.setFont(theme.text.labelLarge.font());
    p.setPen(c.onSurfaceVariant);
    const int labelRight = (m_type == ChipType::delete_ ? deleteRect().left() : width() - kChipPadding) - kChipLabelInset;
    p.drawText(QRect(x, 0, labelRight - x, height()), Qt::AlignVCenter | Qt::AlignLeft, m_label);
    if (m_type == ChipType::delete_) icons::paint(p, IconGlyph::close, deleteRect(), c.onSurfaceVariant);
}

void CommonChip::mousePressEvent(QMouseEvent *e)
{
    m_pressed = e->button() == Qt::LeftButton;
    update();
}

void CommonChip::mouseReleaseEvent(QMouseEvent *e)
{
    if (!m_pressed) return;
    m_pressed = false;
    update();
    const QPoint pos = e->position().toPoint();
    if (!rect().contains(pos) || !m_onPressed) return;
    // A delete chip is not pressable itself; only its delete button is.
    if (m_type == ChipType::delete_ && !deleteRect().adjusted(-4, -4, 4, 4).contains(pos)) return;
    m_onPressed();
}

// CommonDialog ------------------------------------------------------------------------

CommonDialog::CommonDialog(const QString &title, QWidget *content, QList<QWidget *> actions,
                           std::optional<QMargins> contentInsets, QWidget *parent)
    : QWidget(parent), m_content(content), m_contentInsets(contentInsets.value_or(defaultContentInsets()))
{
    const auto &theme = Theme::of(this);
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, kDialogPadding, 0, 0);
    l->setSpacing(0);

    auto *titleLabel = new QLabel(title, this);
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setWordWrap(true);
    titleLabel->setFont(theme.text.headlineSmall.font());
    titleLabel->setContentsMargins(kDialogPadding, 0, kDialogPadding, 0);
    QPalette tp = titleLabel->palette();
    tp.setColor(QPalette::WindowText, theme.colors.onSurface);
    titleLabel->setPalette(tp);
    l->addWidget(titleLabel);

    auto *body = new QWidget(this);
    auto *bl = new QVBoxLayout(body);
    bl->setContentsMargins(m_contentInsets);
    m_scroll = new QScrollArea(body);
    m_scroll->setAccessibleName(title);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setAutoFillBackground(false);
    m_scroll->setWidget(content);
    content->setAutoFillBackground(false);
    bl->addWidget(m_scroll);
    l->addWidget(body);

    if (!actions.isEmpty()) {
        m_actionRow = new QWidget(this);
        auto *al = row(m_actionRow, QMargins(kDialogPadding, 0, kDialogPadding, kDialogPadding), kDialogActionGap);
        al->addStretch();
        for (QWidget *a : actions) al->addWidget(a);
        l->addWidget(m_actionRow);
    }
    relayoutBox();
}

QMargins CommonDialog::defaultContentInsets()
{
    return QMargins(kDialogPadding, kDialogTitleGap, kDialogPadding, kDialogPadding);
}

CommonDialog::BoxLimits CommonDialog::contentBoxLimits(const QSize &view)
{
    return {std::clamp(view.width() - kDialogMargin, 0, kDialogMaxWidth),
            std::max(0, std::min(view.height() - kDialogMargin, kDialogMaxHeight))};
}

QSize CommonDialog::contentBoxSize() const
{
    return m_scroll->size();
}

void CommonDialog::setViewSize(const QSize &view)
{
    m_view = view;
    relayoutBox();
}

void CommonDialog::relayoutBox()
{
    const BoxLimits limits = contentBoxLimits(m_view);
    m_scroll->setFixedWidth(limits.width);
    const int wanted = m_content->hasHeightForWidth() ? m_content->heightForWidth(limits.width)
                                                      : m_content->sizeHint().height();
    m_scroll->setFixedHeight(std::min(std::max(wanted, 0), limits.maxHeight));
    updateGeometry();
    adjustSize();
}

void CommonDialog::showEvent(QShowEvent *)
{
    // The view is the window the dialog is shown in; follow its size.
    QWidget *view = window();
    if (view != m_watched) {
        if (m_watched) m_watched->removeEventFilter(this);
        m_watched = view;
        view->installEventFilter(this);
    }
    setViewSize(view->size());
}

bool CommonDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watched && event->type() == QEvent::Resize) setViewSize(m_watched->size());
    return false;
}

void CommonDialog::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kDialogRadius, kDialogRadius);
    p.fillPath(path, Theme::colors(this).surfaceContainerHigh);
}

// EmojiText ------------------------------------------------------------------------

EmojiText::EmojiText(const QString &text, const TextStyle &style, std::optional<int> maxLines, Overflow overflow,
                     QWidget *parent)
    : QWidget(parent), m_style(style), m_maxLines(maxLines), m_overflow(overflow)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setText(text);
}

void EmojiText::setText(const QString &text)
{
    m_text = text;
    m_runs = emojiRuns(text);
    updateGeometry();
    update();
}

namespace {

void prepareLayout(QTextLayout &layout, const QString &text, const QList<EmojiRun> &runs, const QFont &base)
{
    layout.setText(text);
    layout.setFont(base);
    QList<QTextLayout::FormatRange> formats;
    int pos = 0;
    for (const EmojiRun &run : runs) {
        if (run.emoji) {
            QTextLayout::FormatRange f;
            f.start = pos;
            f.length = int(run.text.size());
            QFont ef = base;
            ef.setFamilies({QString::fromLatin1(kEmojiFontFamily), QStringLiteral("Noto Color Emoji")});
            f.format.setFont(ef);
            formats.append(f);
        }
        pos += int(run.text.size());
    }
    layout.setFormats(formats);
    QTextOption opt;
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(opt);
}

} // namespace

int EmojiText::layoutLines(int width, QList<QPair<qreal, QString>> *) const
{
    QTextLayout layout;
    prepareLayout(layout, m_text, m_runs, m_style.font());
    layout.beginLayout();
    qreal y = 0;
    int lines = 0;
    for (;;) {
        if (m_maxLines && lines >= *m_maxLines) break;
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
        ++lines;
    }
    layout.endLayout();
    return int(std::ceil(y));
}

QSize EmojiText::sizeHint() const
{
    QTextLayout layout;
    prepareLayout(layout, m_text, m_runs, m_style.font());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    int w = 0;
    if (line.isValid()) {
        line.setNumColumns(int(m_text.size()));
        w = int(std::ceil(line.naturalTextWidth()));
    }
    layout.endLayout();
    return QSize(w, heightForWidth(std::max(w, 1)));
}

int EmojiText::heightForWidth(int w) const
{
    if (m_text.isEmpty()) return 0;
    return layoutLines(w);
}

void EmojiText::paintEvent(QPaintEvent *)
{
    if (m_text.isEmpty()) return;
    QPainter p(this);
    p.setPen(m_style.color.isValid() ? m_style.color : palette().color(QPalette::WindowText));
    QTextLayout layout;
    prepareLayout(layout, m_text, m_runs, m_style.font());
    layout.beginLayout();
    qreal y = 0;
    int lines = 0;
    QList<QTextLine> laid;
    for (;;) {
        if (m_maxLines && lines >= *m_maxLines) break;
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width());
        line.setPosition(QPointF(0, y));
        y += line.height();
        laid.append(line);
        ++lines;
    }
    layout.endLayout();
    p.setClipRect(rect());
    const bool cut = !laid.isEmpty() && laid.last().textStart() + laid.last().textLength() < m_text.size();
    for (int i = 0; i < laid.size(); ++i) {
        const QTextLine &line = laid[i];
        if (cut && m_overflow == Overflow::ellipsis && i == laid.size() - 1) {
            const QString rest = m_text.mid(line.textStart());
            const QString shown = QFontMetrics(m_style.font()).elidedText(rest, Qt::ElideRight, width());
            p.setFont(m_style.font());
            p.drawText(QRectF(0, line.y(), width(), line.height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
        } else {
            line.draw(&p, QPointF(0, 0));
        }
    }
}

// Wrappers ------------------------------------------------------------------------

KeepScope::KeepScope(QWidget *child, bool keepAlive, QWidget *parent) : QWidget(parent), m_keepAlive(keepAlive)
{
    row(this)->addWidget(child);
}

ActivateBox::ActivateBox(QWidget *child, bool active, QWidget *parent) : QWidget(parent), m_child(child), m_active(true)
{
    row(this)->addWidget(child);
    setActive(active);
}

void ActivateBox::setActive(bool active)
{
    m_active = active;
    m_child->setAttribute(Qt::WA_TransparentForMouseEvents, !active);
}

QRgb disabledMaskPixel(QRgb px)
{
    const int a = qAlpha(px);
    if (a == 0) return px;
    // Work on straight colour, then premultiply again.
    const double r = qRed(px) * 255.0 / a;
    const double g = qGreen(px) * 255.0 / a;
    const double b = qBlue(px) * 255.0 / a;
    const int grey = std::clamp(int(std::lround(0.2126 * r + 0.7152 * g + 0.0722 * b + 30.0)), 0, 255);
    const int pg = (grey * a + 127) / 255;
    return qRgba(pg, pg, pg, a);
}

void DisabledEffect::draw(QPainter *painter)
{
    QPoint offset;
    const QPixmap source = sourcePixmap(Qt::DeviceCoordinates, &offset);
    if (source.isNull()) return;
    QImage img = source.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < img.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) line[x] = disabledMaskPixel(line[x]);
    }
    painter->save();
    painter->setWorldTransform(QTransform());
    painter->drawImage(offset, img);
    painter->restore();
}

DisabledMask::DisabledMask(QWidget *child, bool disabled, QWidget *parent) : QWidget(parent)
{
    // The box keeps the child for the mask's whole life.
    m_box = new QWidget(this);
    row(m_box)->addWidget(child);
    row(this)->addWidget(m_box);
    setDisabled(disabled);
}

void DisabledMask::setDisabled(bool disabled)
{
    if (disabled == m_disabled && (disabled == (m_box->graphicsEffect() != nullptr))) return;
    m_disabled = disabled;
    m_box->setGraphicsEffect(disabled ? new DisabledEffect(m_box) : nullptr);
}
