#include "views/about_view.h"

#include "common/setting_rules.h"
#include "common/timer_source.h"
#include "controller.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_notifier.h"
#include "manager/shell_box.h"
#include "manager/status_manager.h"
#include "providers/config.h"
#include "state.h"
#include "widgets/icons.h"
#include "widgets/list_item.h"
#include "widgets/scaffold.h"
#include "widgets/theme.h"

#include <QCoreApplication>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

QString installedVersion()
{
    const QString v = QCoreApplication::applicationVersion();
    return v.isEmpty() ? QStringLiteral(DOVRIN_VERSION) : v;
}

// --- Grid ------------------------------------------------------------------------

GridPainter::GridPainter(const QColor &color, double strokeWidth, int spacing, QWidget *parent)
    : QWidget(parent), m_color(color), m_strokeWidth(strokeWidth), m_spacing(spacing)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void GridPainter::setColor(const QColor &color)
{
    if (color == m_color) return;
    m_color = color;
    update();
}

void GridPainter::paintGrid(QPainter &painter, const QSize &size) const
{
    painter.save();
    painter.setPen(QPen(m_color, m_strokeWidth));
    for (int y : settingrules::gridLines(size.height(), m_spacing)) painter.drawLine(QPointF(0, y), QPointF(size.width(), y));
    for (int x : settingrules::gridLines(size.width(), m_spacing)) painter.drawLine(QPointF(x, 0), QPointF(x, size.height()));
    painter.restore();
}

void GridPainter::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintGrid(p, size());
}

// --- Developer-mode detector -----------------------------------------------------------

DeveloperModeDetector::DeveloperModeDetector(QWidget *child, std::function<void()> onEnable, QWidget *parent)
    : QWidget(parent), m_onEnable(std::move(onEnable))
{
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(child);
}

DeveloperModeDetector::~DeveloperModeDetector()
{
    if (m_timer) m_timer->cancel();
}

void DeveloperModeDetector::handleTap()
{
    ++m_count;
    if (m_count < kTaps) {
        if (m_timer) m_timer->cancel();
        m_timer = TimerSource::current().singleShot(kResetMs, this, [this] { resetCounter(); });
        return;
    }
    if (m_onEnable) m_onEnable();
    resetCounter();
}

void DeveloperModeDetector::resetCounter()
{
    m_count = 0;
    if (m_timer) m_timer->cancel();
    m_timer.reset();
}

void DeveloperModeDetector::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void DeveloperModeDetector::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) handleTap();
    QWidget::mouseReleaseEvent(event);
}

// --- Page ----------------------------------------------------------------------------------

namespace {

// The header card: primary container, two faint circles, the grid.
class AboutHeaderCard : public QWidget {
public:
    explicit AboutHeaderCard(QWidget *content)
    {
        setMinimumHeight(200);
        m_grid = new GridPainter(QColor(), 1, 20, this);
        m_grid->lower();
        auto *l = new QVBoxLayout(this);
        l->setContentsMargins(24, 32, 24, 32);
        l->addStretch(1);
        l->addWidget(content, 0, Qt::AlignHCenter);
        l->addStretch(1);
        auto *shadow = new QGraphicsDropShadowEffect(this);
        shadow->setBlurRadius(24);
        shadow->setOffset(0, 6);
        shadow->setColor(QColor(0, 0, 0, 40));
        setGraphicsEffect(shadow);
    }
    GridPainter *grid() const { return m_grid; }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        m_grid->setGeometry(rect());
        // The grid stays inside the rounded corners.
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 24, 24);
        m_grid->setMask(QRegion(shape.toFillPolygon().toPolygon()));
    }
    void paintEvent(QPaintEvent *) override
    {
        const auto &colors = Theme::colors(this);
        const QColor fill = colors.primaryContainer.isValid() ? colors.primaryContainer : colors.primary;
        const QColor onFill = colors.onPrimaryContainer.isValid() ? colors.onPrimaryContainer : colors.onPrimary;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 24, 24);
        p.setClipPath(clip);
        p.fillRect(rect(), fill);
        QColor circle = onFill;
        circle.setAlphaF(0.06);
        p.setPen(Qt::NoPen);
        p.setBrush(circle);
        p.drawEllipse(QPointF(width() - 20, 10), 90, 90);
        p.drawEllipse(QPointF(10, height() - 10), 70, 70);
        QColor line = onFill;
        line.setAlphaF(0.1);
        m_grid->setColor(line);
    }

private:
    GridPainter *m_grid;
};

QLabel *aboutIcon(IconGlyph glyph, const QColor &color, int size)
{
    auto *l = new QLabel;
    l->setPixmap(icons::pixmap(glyph, size, color, l->devicePixelRatioF()));
    l->setFixedSize(size, size);
    return l;
}

} // namespace

AboutView::AboutView(QWidget *parent) : QWidget(parent)
{
    auto &loc = appLocalizations();
    const auto &colors = Theme::colors(this);
    const auto &text = Theme::text(this);

    // The version chip and the description.
    auto *chip = new QWidget;
    chip->setObjectName(QStringLiteral("VersionChip"));
    chip->setAttribute(Qt::WA_StyledBackground, true);
    QColor chipFill = colors.surface;
    chipFill.setAlphaF(0.7);
    chip->setStyleSheet(QStringLiteral("#VersionChip { background: %1; border-radius: 16px; }").arg(chipFill.name(QColor::HexArgb)));
    auto *chipRow = new QHBoxLayout(chip);
    chipRow->setContentsMargins(12, 6, 14, 6);
    chipRow->setSpacing(6);
    chipRow->addWidget(aboutIcon(IconGlyph::verified, colors.primary, 18));
    auto *version = new QLabel(u'V' + installedVersion());
    version->setTextFormat(Qt::PlainText);
    version->setFont(text.titleMedium.font());
    QPalette vp = version->palette();
    vp.setColor(QPalette::WindowText, colors.primary);
    version->setPalette(vp);
    chipRow->addWidget(version);

    auto *descBox = new QWidget;
    descBox->setObjectName(QStringLiteral("DescBox"));
    descBox->setAttribute(Qt::WA_StyledBackground, true);
    QColor descFill = colors.surface;
    descFill.setAlphaF(0.45);
    descBox->setStyleSheet(QStringLiteral("#DescBox { background: %1; border-radius: 12px; }").arg(descFill.name(QColor::HexArgb)));
    auto *descLayout = new QVBoxLayout(descBox);
    descLayout->setContentsMargins(16, 10, 16, 10);
    auto *desc = new QLabel;
    desc->setTextFormat(Qt::PlainText);
    desc->setWordWrap(true);
    desc->setAlignment(Qt::AlignCenter);
    desc->setFont(text.bodyLarge.font());
    QPalette dp = desc->palette();
    dp.setColor(QPalette::WindowText, colors.onPrimaryContainer);
    desc->setPalette(dp);
    descLayout->addWidget(desc);

    auto *headerContent = new QWidget;
    auto *hc = new QVBoxLayout(headerContent);
    hc->setContentsMargins(0, 0, 0, 0);
    hc->setSpacing(16);
    hc->addWidget(chip, 0, Qt::AlignHCenter);
    hc->addWidget(descBox);
    QPointer<AboutView> self(this);
    m_detector = new DeveloperModeDetector(headerContent, [self] {
        appSettingProvider.notifier().updateState(
            [](const AppSettingProps &p) { return p.with(&AppSettingProps::developerMode, true); });
        if (self) StatusManager::showNotifier(self, appLocalizations().developerModeEnableTip());
    });
    m_header = new AboutHeaderCard(m_detector);

    // The feature card.
    ListItemOptions o;
    auto *badge = new QWidget;
    badge->setObjectName(QStringLiteral("UpdateBadge"));
    badge->setFixedSize(40, 40);
    badge->setAttribute(Qt::WA_StyledBackground, true);
    badge->setStyleSheet(QStringLiteral("#UpdateBadge { background: %1; border-radius: 20px; }").arg(colors.primaryContainer.name()));
    auto *badgeLayout = new QVBoxLayout(badge);
    badgeLayout->setContentsMargins(8, 8, 8, 8);
    badgeLayout->addWidget(aboutIcon(IconGlyph::systemUpdate, colors.onPrimaryContainer, 24));
    o.leading = badge;
    o.title = loc.checkUpdate();
    o.trailing = aboutIcon(IconGlyph::arrowForwardIos, colors.onSurfaceVariant, 16);
    o.onTap = [self] { if (self) detachTask(self->checkUpdate()); };
    auto *item = new ListItem(o);
    item->titleLabel()->setFont(text.titleMedium.font());
    item->setFocusPolicy(Qt::StrongFocus);
    auto *cardBox = new QWidget;
    cardBox->setObjectName(QStringLiteral("FeatureCard"));
    cardBox->setAttribute(Qt::WA_StyledBackground, true);
    const QColor cardFill = colors.dark ? colors.surfaceContainerHigh : colors.surfaceContainerLow;
    cardBox->setStyleSheet(QStringLiteral("#FeatureCard { background: %1; border: 1px solid %2; border-radius: 16px; }")
                               .arg(cardFill.name(), colors.outlineVariant.name()));
    auto *cardLayout = new QVBoxLayout(cardBox);
    cardLayout->setContentsMargins(0, 8, 0, 8);
    cardLayout->addWidget(item);
    m_card = item;

    auto *column = new QWidget;
    auto *l = new QVBoxLayout(column);
    l->setContentsMargins(16, 16, 16, 16);
    l->setSpacing(16);
    l->addWidget(m_header);
    l->addWidget(makeDivider());
    l->addWidget(cardBox);
    l->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(column);
    auto *page = new BaseScaffold(l10n::textOf(&AppLocalizations::about), {}, scroll);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(page);
    l10n::applyTexts(this, [desc, item, scroll] {
        const AppLocalizations &loc = appLocalizations();
        desc->setText(loc.desc());
        item->titleLabel()->setText(loc.checkUpdate());
        item->setAccessibleName(loc.checkUpdate());
        scroll->setAccessibleName(loc.about());
    });
}

QCoro::Task<> AboutView::checkUpdate()
{
    QPointer<AboutView> self(this);
    AppController *controller = globalState().appController();
    if (!controller) co_return;
    QPointer<AppController> c(controller);
    auto release = std::make_shared<std::optional<UpdateRelease>>();
    const auto fetch = controller->services().checkForUpdate;
    const std::function<QCoro::Task<Result<Unit>>()> action = [release, fetch]() -> QCoro::Task<Result<Unit>> {
        if (fetch) *release = co_await fetch();
        co_return Result<Unit>::success(Unit{});
    };
    const QString title = appLocalizations().checkUpdate();
    co_await controller->safeRun(action, true, true, title);
    // Left meanwhile: no dialog and no message.
    if (!self || !c) co_return;
    const std::optional<UpdateRelease> found = *release;
    co_await c->checkUpdateResultHandle(found, true);
}
