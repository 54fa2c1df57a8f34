/*
 * Builds a notice box whose height follows its content up to a share of the window. A layout holds
 * the header, divider and body, while the close button stays outside it and is placed by hand.
 * Size queries run from windowSize() through naturalHeight() to boxSize(), which applies the
 * limits. When pictures settle in the body, the route is asked to lay the box out again, which
 * brings in a new height. Title and divider colours are pushed by refreshTheme(); the rest is read
 * from the theme while painting.
 */
#include "widgets/notice_dialog.h"

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTextDocument>
#include <QVBoxLayout>

#include "widgets/icons.h"
#include "widgets/rich_content.h"
#include "widgets/theme.h"
#include "widgets/widget_texts.h"

namespace {

using namespace noticedialog;

// Content longer than this is taken to fill the box without measuring it.
constexpr int kMeasureLimit = 6000;

class NoticeGlyph : public QWidget {
public:
    explicit NoticeGlyph(QWidget *parent) : QWidget(parent) { setFixedSize(24, 24); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        icons::paint(p, IconGlyph::notifications, rect(), Theme::colors(this).primary);
    }
};

class NoticeCloseButton : public QAbstractButton {
public:
    explicit NoticeCloseButton(QWidget *parent) : QAbstractButton(parent)
    {
        setFixedSize(kCloseSize, kCloseSize);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const color::ColorScheme &c = Theme::colors(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = c.surfaceContainerHighest.isValid() ? c.surfaceContainerHighest : c.surface;
        // Pressed wins over hover and focus, so a held button shows the darker of the two shades.
        if (isDown()) fill = fill.darker(110);
        else if (underMouse() || hasFocus()) fill = fill.darker(104);
        p.setPen(hasFocus() ? QPen(c.primary, 2) : QPen(Qt::NoPen));
        p.setBrush(fill);
        // The inset of 1 is half the focus pen's width of 2, so the ring is not cut off at the
        // widget's edge.
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        // Centres a 20 pixel icon in the 40 pixel button, (40 - 20) / 2 = 10; a change of
        // kCloseSize must be carried over here.
        icons::paint(p, IconGlyph::close, QRectF(10, 10, 20, 20), c.onSurface);
    }
    // The fill depends on underMouse(), so entering and leaving both ask for a repaint.
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }
};

} // namespace

NoticeDialog::NoticeDialog(const QString &title, const QString &content, QWidget *parent)
    : QWidget(parent)
    , m_title(title)
    , m_content(content)
{
    setAttribute(Qt::WA_StyledBackground, false);
    auto *column = new QVBoxLayout(this);
    // No bottom margin: the body runs down to the box's edge and keeps its own space at the end.
    column->setContentsMargins(kPadding, kPadding, kPadding, 0);
    column->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    m_bell = new NoticeGlyph(this);
    m_titleLabel = new QLabel(title, this);
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_titleLabel->setWordWrap(true);
    accessible::markTitle(m_titleLabel);
    header->addWidget(m_bell, 0, Qt::AlignTop);
    header->addWidget(m_titleLabel, 1);
    column->addLayout(header);

    m_divider = new QWidget(this);
    m_divider->setFixedHeight(1);
    m_divider->setAutoFillBackground(true);
    column->addWidget(m_divider);

    m_body = new RichContentView(this);
    m_body->setAccessibleName(title);
    // The button reaches 16 + 40 = 56 pixels up from the bottom edge, so 60 leaves 4 to spare.
    m_body->setBottomSpace(kBodyEndSpace);
    m_body->setContent(content);
    column->addWidget(m_body, 1);

    m_close = new NoticeCloseButton(this);
    nameWithWidgetText(m_close, &WidgetTexts::close);
    connect(m_close, &QAbstractButton::clicked, this, [this] { OverlayRoute::closeFrom(this); });
    // Pictures change the content's height; the box follows.
    connect(m_body, &RichContentView::imagesSettled, this, [this] {
        // Outside a route there is nothing to lay out again, and the signal is ignored.
        if (OverlayRoute *route = OverlayRoute::of(this)) route->relayout();
    });
    connect(&Theme::instance(), &Theme::changed, this, &NoticeDialog::refreshTheme);
    // Must come after the title label and the divider are created, as it sets the palettes of
    // both.
    refreshTheme();
}

// In a 1000 x 700 window the width is 800 and the height limit 560: a natural height of 300 is
// kept, one of 900 becomes 560.
QSize NoticeDialog::boxSize(const QSize &window, int naturalHeight)
{
    const int width = std::min(int(window.width() * kWidthFraction), kMaxWidth);
    const int maxHeight = int(window.height() * kHeightFraction);
    return {width, std::min(naturalHeight, maxHeight)};
}

QSize NoticeDialog::windowSize() const
{
    if (parentWidget()) return parentWidget()->size();
    return QSize(1000, 700);
}

int NoticeDialog::naturalHeight(int width) const
{
    // The title wraps beside the bell, so its width loses both paddings and 36, the bell's 24 plus
    // the header's spacing of 12. The 12 + 1 + 12 below is the divider with the column spacing on
    // either side.
    const int fixed = kPadding + std::max(m_bell->sizeHint().height(), m_titleLabel->heightForWidth(width - 2 * kPadding - 36)) +
                      12 + 1 + 12;
    // Stands for "as tall as allowed": both callers pass the result through boxSize(), which cuts
    // it to the window's limit.
    if (m_content.size() > kMeasureLimit) return QWIDGETSIZE_MAX;
    QTextDocument *doc = m_body->document();
    // This is the document the body itself displays, so its text width is put back after the trial
    // layout.
    const qreal old = doc->textWidth();
    doc->setTextWidth(width - 2 * kPadding);
    const int body = int(std::ceil(doc->size().height()));
    doc->setTextWidth(old);
    return fixed + body + 4;
}

QSize NoticeDialog::sizeHint() const
{
    const QSize window = windowSize();
    // The height depends on the width, so the first call only fetches the width and its height of
    // 0 is dropped.
    const int width = boxSize(window, 0).width();
    return boxSize(window, naturalHeight(width));
}

int NoticeDialog::heightForWidth(int width) const
{
    return boxSize(windowSize(), naturalHeight(width)).height();
}

void NoticeDialog::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    placeClose();
}

bool NoticeDialog::event(QEvent *e)
{
    if (e->type() == QEvent::ParentChange || e->type() == QEvent::Show) placeClose();
    return QWidget::event(e);
}

void NoticeDialog::placeClose()
{
    // In an 800 x 560 box the button lands at 744, 504. It shares that corner with the body, so it
    // is also raised above it.
    m_close->move(width() - kCloseInset - m_close->width(), height() - kCloseInset - m_close->height());
    m_close->raise();
}

// Palettes hold copies of the colours and have to be set again on each theme change; the box
// itself only needs the repaint at the end.
void NoticeDialog::refreshTheme()
{
    const ThemeData &theme = Theme::of(this);
    TextStyle style = theme.text.titleLarge;
    style.weight = 700;
    m_titleLabel->setFont(style.font());
    QPalette pal = m_titleLabel->palette();
    pal.setColor(QPalette::WindowText, theme.colors.onSurface);
    m_titleLabel->setPalette(pal);
    QPalette line = m_divider->palette();
    line.setColor(QPalette::Window, theme.colors.outlineVariant.isValid() ? theme.colors.outlineVariant : theme.colors.outline);
    m_divider->setPalette(line);
    update();
}

void NoticeDialog::paintEvent(QPaintEvent *)
{
    const color::ColorScheme &c = Theme::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Elevation 4 within the box: a hairline of the shadow colour.
    QColor edge = c.shadow.isValid() ? c.shadow : QColor(Qt::black);
    edge.setAlphaF(0.12);
    p.setPen(QPen(edge, 1));
    p.setBrush(c.surface);
    // The half pixel inset centres the 1 pixel outline on whole pixels, keeping it sharp and
    // inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
}

RouteResult showNoticeDialog(QWidget *context, const QString &title, const QString &content)
{
    return showCommonDialog(context, new NoticeDialog(title, content));
}
