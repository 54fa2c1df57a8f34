/*
 * Offers one plan for sale and turns a chosen price option, with an optional coupon, into an order
 * that the payment page then takes over. What the page shows follows from the chosen option type,
 * the accepted coupon and the flags of running requests; options are worked out afresh from the
 * plan, the shared subscription record and the clock. Changes set that state first and then call
 * rebuild, which redraws from it. Requests are coroutines that hold a QPointer to the page,
 * because it can be closed while they wait. An outer widget adds the title and a refresh action,
 * which reaches the last page built.
 */
#include "pages/plan_detail_page.h"

#include <QGridLayout>
#include <QJsonObject>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "common/async.h"
#include "common/money.h"
#include "common/panel/api_service.h"
#include "common/timer_source.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_notifier.h"
#include "manager/shell_box.h"
#include "pages/payment_page.h"
#include "providers/account.h"
#include "widgets/accessible.h"
#include "widgets/animated_boxes.h"
#include "widgets/commerce_ui.h"
#include "widgets/form_field.h"
#include "widgets/page_stack.h"
#include "widgets/scaffold.h"
#include "widgets/refresh_action.h"
#include "widgets/layout_items.h"
#include "widgets/scroll_behavior.h"

namespace {

// The first window width that gets three columns: 600 still lays out two, 601 lays out three.
constexpr int kDetailWideMin = 601;
// The interval handed to the too-soon check of refreshData, measured from the last refresh that
// succeeded.
constexpr qint64 kDetailRefreshGuardMs = 1500;
// How long the refresh action stays busy after a press. It is a fixed time, not tied to when the
// reply arrives.
constexpr int kDetailFrameHoldMs = 1500;

// The page that the static refresh acts on. Being a QPointer, it turns null by itself when that
// page is destroyed, so the destructor has nothing to reset.
QPointer<PlanDetailPage> &currentPage()
{
    static QPointer<PlanDetailPage> page;
    return page;
}

// Wall clock time in whole seconds, the fraction cut off: 1999 ms gives 1. It comes from
// TimerSource, so the options follow the same replaceable clock as the timers.
qint64 detailNowSeconds()
{
    return TimerSource::current().nowMs() / 1000;
}

// One price option: its label and price; the reset option tinted apart.
class OptionCard : public QAbstractButton {
    Q_OBJECT
public:
    // Everything the card shows is fixed here; a new price, coupon or choice is shown by building
    // new cards. While its option is loading, the card can be neither clicked nor focused.
    OptionCard(const commerce::PriceOption &option, QString price, QString fullPrice, bool selected, QWidget *parent)
        : QAbstractButton(parent), m_option(option), m_price(std::move(price)), m_full(std::move(fullPrice))
    {
        accessible::setChoice(this);
        setCheckable(true);
        setChecked(selected);
        setFocusPolicy(option.isLoading ? Qt::NoFocus : Qt::StrongFocus);
        setEnabled(!option.isLoading);
        setCursor(option.isLoading ? Qt::ArrowCursor : Qt::PointingHandCursor);
        setProperty("optionType", option.type);
        const QString label = AppLocalizations::lookup(option.labelKey);
        // Uses the member because the price parameter has already been moved from and may be empty
        // by now.
        setAccessibleName(label + QLatin1Char(' ') + m_price);
        if (option.isLoading) m_spinner = new CommonCircleLoading(this);
        if (m_spinner) m_spinner->setFixedSize(14, 14);
    }
    bool isReset() const { return m_option.type == commerce::kResetPrice; }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        // The spinner is 14 wide, so an offset of 22 leaves 8 at the right edge: on a card 200
        // wide it spans 178 to 192. It has no layout, so each resize must place it again.
        if (m_spinner) m_spinner->move(width() - 22, 8);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const color::ColorScheme &c = Theme::colors(this);
        const TextTheme &t = Theme::text(this);
        // Inset by one because a pen is centred on the outline: the 2 wide border of a checked
        // card spreads 1 to each side and would otherwise be clipped by the widget's edge.
        const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
        QColor fill = isReset() ? c.tertiaryContainer : c.surfaceContainerLow;
        // Being checked wins over being the reset option, and the ink below is chosen in the same
        // order, so that fill and text stay a matching pair.
        if (isChecked()) fill = c.primaryContainer;
        p.setPen(QPen(isChecked() ? c.primary : c.outlineVariant, isChecked() ? 2 : 1));
        p.setBrush(fill);
        p.drawRoundedRect(r, 12, 12);
        const QColor ink = isChecked() ? c.onPrimaryContainer : isReset() ? c.onTertiaryContainer : c.onSurface;
        // On the chosen card's fill in its ink, which reads there.
        if (hasFocus()) accessible::paintFocusRing(p, this, r.adjusted(2, 2, -2, -2), 10, isChecked() ? ink : QColor());
        const int pad = 10;
        // Room at the end only for what is drawn there: the check, the
        // reset icon or the spinner.
        const bool marked = isChecked() || isReset();
        // On a card 200 wide the text gets 180, or 162 when 18 more are kept free for the mark.
        const QRect inner = rect().adjusted(pad, 6, -pad - (marked ? 18 : 0), -6);
        const QString label = AppLocalizations::lookup(m_option.labelKey);
        // A long label (Russian periods in the two-column grid) takes a
        // smaller type before it is cut.
        QFont labelFont = t.titleSmall.toBold().font();
        constexpr int kSmallestLabelPx = 11;
        // Shrinks by one pixel at a time and stops at the first size that fits, or at 11, where
        // the elided text below takes over. A font sized in points reports a pixel size of -1,
        // which also ends the loop.
        while (QFontMetrics(labelFont).horizontalAdvance(label) > inner.width()
               && labelFont.pixelSize() > kSmallestLabelPx)
            labelFont.setPixelSize(labelFont.pixelSize() - 1);
        p.setFont(labelFont);
        p.setPen(ink);
        const QFontMetrics lm(labelFont);
        int y = inner.top();
        p.drawText(QRect(inner.left(), y, inner.width(), lm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   lm.elidedText(label, Qt::ElideRight, inner.width()));
        y += lm.height();
        // The reset card carries an extra line between label and price, so y moves on by that
        // line's own height before the price is drawn.
        if (isReset()) {
            QFont small = t.labelSmall.font();
            p.setFont(small);
            const QString line = m_option.isLoading ? QStringLiteral("检查资格中...") : QStringLiteral("重置流量");
            p.drawText(QRect(inner.left(), y, inner.width(), QFontMetrics(small).height()), Qt::AlignLeft, line);
            y += QFontMetrics(small).height();
        }
        QFont priceFont = t.bodyMedium.font();
        p.setFont(priceFont);
        const QFontMetrics pm(priceFont);
        const QString price = m_option.isLoading ? QStringLiteral("验证中...") : m_price;
        // The card's own ink: primary on the selected card's container can
        // be nearly the same colour.
        p.setPen(ink);
        p.drawText(QRect(inner.left(), y, inner.width(), pm.height()), Qt::AlignLeft | Qt::AlignVCenter, price);
        // The full price is passed in only when a coupon changed the amount; an empty string means
        // there is nothing to strike out.
        if (!m_full.isEmpty() && !m_option.isLoading) {
            QFont struck = t.bodySmall.font();
            struck.setStrikeOut(true);
            p.setFont(struck);
            QColor faint = ink;
            faint.setAlphaF(0.8f);
            p.setPen(isChecked() ? faint : c.onSurfaceVariant);
            const int x = inner.left() + pm.horizontalAdvance(price) + 6;
            // The struck price starts 6 after the price text. Once the price fills the row the
            // remaining width would be negative, so it is held at 0.
            p.drawText(QRect(x, y, std::max(0, inner.right() - x), pm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                       m_full);
        }
        const QRectF badge(width() - 24, 8, 16, 16);
        if (isChecked()) {
            icons::paint(p, IconGlyph::checkCircle, badge, ink);
        } else if (isReset() && !m_option.isLoading) {
            icons::paint(p, IconGlyph::refresh, badge, c.tertiary);
        }
    }

private:
    commerce::PriceOption m_option;
    QString m_price;
    QString m_full;
    CommonCircleLoading *m_spinner = nullptr;
};

ThemedLabel *detailHeading(const QString &text)
{
    return new ThemedLabel(text, [](const TextTheme &t) { return t.titleMedium.toBold(); });
}

} // namespace

// --- PlanDetailPage ---------------------------------------------------------------

PlanDetailPage::PlanDetailPage(const PlanDetail &plan, bool preselectReset, QWidget *parent)
    : QWidget(parent), m_plan(plan), m_preselectReset(preselectReset)
{
    // The newest page takes over as the target of the static refresh.
    currentPage() = this;
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scrollsWithKeyboard(scroll);
    scroll->setAccessibleName(plan.name);
    auto *content = new QWidget;
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(16, 12, 16, 16);
    col->setSpacing(12);

    // Header: name, traffic and devices.
    auto *header = new TintBox([](const color::ColorScheme &c) { return c.primaryContainer; }, 16);
    auto *hcol = new QVBoxLayout(header);
    hcol->setContentsMargins(16, 14, 16, 14);
    auto onHeader = [](const color::ColorScheme &c) { return c.onPrimaryContainer; };
    // Plan names come from the plan itself and are set once, while the labels made with empty text
    // are filled by the language callback at the end of this constructor.
    hcol->addWidget(new ThemedLabel(plan.name, [](const TextTheme &t) { return t.titleLarge.toBold(); }, onHeader));
    auto *limits = new ThemedLabel(QString(), [](const TextTheme &t) { return t.bodyMedium; }, onHeader);
    hcol->addWidget(limits);
    col->addWidget(header);

    auto *periodHeading = detailHeading(QString());
    col->addWidget(periodHeading);
    m_optionGrid = new QWidget;
    m_optionLayout = new QGridLayout(m_optionGrid);
    m_optionLayout->setContentsMargins(0, 0, 0, 0);
    m_optionLayout->setSpacing(8);
    col->addWidget(m_optionGrid);
    m_emptyOptions = new ThemedLabel(QString(), [](const TextTheme &t) { return t.bodyMedium; },
                                     [](const color::ColorScheme &c) { return c.onSurfaceVariant; });
    col->addWidget(m_emptyOptions);

    m_notice = new ThemedLabel(QString(), [](const TextTheme &t) { return t.bodySmall; },
                               [](const color::ColorScheme &c) { return commerceui::warningColor(c.dark); });
    col->addWidget(m_notice);

    auto *couponHeading = detailHeading(QString());
    col->addWidget(couponHeading);
    auto *couponRow = new QHBoxLayout;
    couponRow->setSpacing(8);
    m_couponField = new FormField(IconGlyph::offer, QString());
    m_checkButton = new BusyButton(QString(), MaterialButton::Kind::tonal);
    couponRow->addWidget(m_couponField, 1);
    couponRow->addWidget(m_checkButton, 0, Qt::AlignTop);
    col->addLayout(couponRow);
    // The button and the field both start the same coroutine, detached because a signal handler
    // cannot await it. A second start during a check is turned away inside checkCoupon.
    connect(m_checkButton, &QAbstractButton::clicked, this, [this] { detachTask(checkCoupon()); });
    connect(m_couponField, &FormField::submitted, this, [this] { detachTask(checkCoupon()); });

    auto *couponBox = new TintBox([](const color::ColorScheme &c) { return c.secondaryContainer; }, 12);
    auto *crow = new QHBoxLayout(couponBox);
    crow->setContentsMargins(12, 10, 12, 10);
    crow->addWidget(new GlyphLabel(IconGlyph::offer, 22, [](const color::ColorScheme &c) { return c.secondary; }));
    auto *ccol = new QVBoxLayout;
    m_couponName = new ThemedLabel(QString(), [](const TextTheme &t) { return t.titleSmall.toBold(); });
    m_couponSale = new ThemedLabel(QString(), [](const TextTheme &t) { return t.bodySmall; });
    ccol->addWidget(m_couponName);
    ccol->addWidget(m_couponSale);
    crow->addLayout(ccol, 1);
    m_couponBox = couponBox;
    // The answer to Check: heard as it shows, with the new price.
    accessible::setOutcome(m_couponBox);
    m_couponBox->hide();
    col->addWidget(m_couponBox);

    m_summary = new QWidget;
    col->addWidget(m_summary);
    // Takes up the spare height, so that a short page stays at the top instead of spreading its
    // sections apart.
    col->addStretch(1);
    scroll->setWidget(content);
    // The scroll area takes the stretch and the bar is added below it, outside the scrolled
    // content, so the buy button stays in view however long the page is.
    root->addWidget(scroll, 1);

    auto *bar = new TintBox([](const color::ColorScheme &c) { return c.surfaceContainer; }, 0);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(16, 10, 16, 10);
    m_buyButton = new BusyButton(QString(), MaterialButton::Kind::filled);
    m_buyButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    barRow->addWidget(m_buyButton);
    root->addWidget(bar);
    connect(m_buyButton, &QAbstractButton::clicked, this, [this] { detachTask(buyNow()); });

    // The subscription record decides which options are offered, so a change to it redraws the
    // page. Registered after the widgets above exist, since rebuild uses them.
    subscribeInfoProvider.listen(this, [this](const std::optional<SubscribeInfo> &) { rebuild(); });
    // Texts that depend on the language are set in here, and it ends with rebuild because the
    // cards, notice and summary carry translated text too.
    l10n::applyTexts(this, [this, limits, periodHeading, couponHeading] {
        const AppLocalizations &l = appLocalizations();
        // A plan without a device limit shows a phrase instead of a number. With a transfer of 100
        // and a limit of 3 the line ends in 100GB and 3 after their labels.
        const QString devices = m_plan.deviceLimit ? QString::number(*m_plan.deviceLimit) : l.subjectToPackageDescription();
        limits->setText(l.traffic() + QStringLiteral(":") + QString::number(m_plan.transferEnable)
                        + QStringLiteral("GB  |  ") + l.device() + QStringLiteral(":") + devices);
        periodHeading->setText(l.selectPricePeriod());
        m_emptyOptions->setText(l.noAvailable());
        couponHeading->setText(l.useCoupon());
        m_couponField->setHint(l.couponCodeInput());
        m_couponField->setAccessibleLabel(l.couponCodeInput());
        m_checkButton->setText(l.check());
        m_checkButton->setAccessibleName(l.check());
        m_buyButton->setText(l.buyNow());
        m_buyButton->setAccessibleName(l.buyNow());
        rebuild();
    });

    // Without a subscription record the reset option cannot be judged yet.
    if (!subscribeInfoProvider.read()) {
        QPointer<PlanDetailPage> self(this);
        // Queued, so the fetch starts from the event loop once construction is over, and is
        // dropped if the page is gone by then. The page does not wait for the result: it arrives
        // through the listener above.
        QMetaObject::invokeMethod(
            this, [] { detachTask(subscribeInfoProvider.notifier().fetchSubscribeInfo()); }, Qt::QueuedConnection);
    }
}

PlanDetailPage::~PlanDetailPage() = default;

PlanDetailPage *PlanDetailPage::current()
{
    return currentPage();
}

void PlanDetailPage::refresh()
{
    // Does nothing when no page is open.
    if (PlanDetailPage *page = currentPage()) detachTask(page->refreshData());
}

QList<commerce::PriceOption> PlanDetailPage::options() const
{
    // Computed on each call and not cached, because the result depends on the time and on a record
    // that others may change. Callers that need one consistent view keep the returned list.
    return commerce::priceOptions(m_plan, subscribeInfoProvider.read(), detailNowSeconds());
}

void PlanDetailPage::select(const QString &type)
{
    // The type is stored without checking that it is offered; rebuild and buyNow compare it with
    // the current options.
    m_selected = type;
    rebuild();
}

int PlanDetailPage::columns() const
{
    const QWidget *w = window();
    // Measures the whole window rather than the page, so the column count follows the size of the
    // window even where the page fills only part of it.
    return (w ? w->width() : width()) >= kDetailWideMin ? 3 : 2;
}

qint64 PlanDetailPage::discounted(qint64 price) const
{
    // The one place where the coupon is applied, so the cards, the summary and the price handed to
    // the payment page agree. Without a coupon the price comes back unchanged.
    return m_coupon ? m_coupon->discountedPrice(price) : price;
}

// Redraws from the current state and is the last step after a change to it. The list is read once
// and shared by the steps here, so the cards and the buy button cannot disagree about what is
// offered.
void PlanDetailPage::rebuild()
{
    const QList<commerce::PriceOption> list = options();
    rebuildOptions(list);
    // Kept apart from the shown option below: this one decides the summary, the amount and whether
    // buying is allowed, while the shown one only needs its type to be in the list and decides the
    // notice.
    const std::optional<commerce::PriceOption> buyable = commerce::buyableOption(list, m_selected);
    // The summary and notice follow the choice as it stands in the offer.
    std::optional<commerce::PriceOption> shown;
    for (const auto &o : list)
        if (m_selected && o.type == *m_selected) shown = o;
    if (!shown) {
        m_notice->hide();
    } else if (shown->type == commerce::kResetPrice) {
        m_notice->setText(appLocalizations().resetPackageNotice());
        m_notice->show();
    } else if (shown->months > 0) {
        m_notice->setText(appLocalizations().renewalTrafficNotice());
        m_notice->show();
    } else {
        m_notice->hide();
    }
    rebuildSummary(buyable);
    m_buyButton->setBusy(m_buying);
    // Without a buyable option the button is not allowed, and the summary is hidden for the same
    // reason.
    m_buyButton->setAllowed(buyable.has_value());
    m_checkButton->setBusy(m_checking);
    if (m_coupon) {
        m_couponName->setText(m_coupon->name);
        m_couponSale->setText(appLocalizations().sale() + QStringLiteral(": ") + m_coupon->discountDescription());
        QStringList heard{m_couponName->text(), m_couponSale->text()};
        // The spoken text ends with the amount only when something can be bought, as there is no
        // amount otherwise.
        if (buyable) heard << appLocalizations().amountToPay() + QStringLiteral(": ") + money::format(discounted(buyable->price));
        m_couponBox->setAccessibleName(heard.join(QStringLiteral(", ")));
    }
    m_couponBox->setVisible(m_coupon.has_value());
    // A choice no longer offered counts as none: the first offered one is
    // chosen again rather than buying what is gone.
    if (!list.isEmpty() && !shown) schedulePreselect();
}

void PlanDetailPage::schedulePreselect()
{
    // Several rebuilds in one turn of the event loop share one queued call. Queuing also keeps
    // select, which itself calls rebuild, from running inside the rebuild that asked for it.
    if (m_preselectPending) return;
    m_preselectPending = true;
    QPointer<PlanDetailPage> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (!self) return;
            // Cleared before select, so that the rebuild it causes can queue another call if the
            // choice is still not offered.
            self->m_preselectPending = false;
            const QList<commerce::PriceOption> list = self->options();
            bool offered = false;
            for (const auto &o : list)
                if (self->m_selected && o.type == *self->m_selected) offered = true;
            // The options are read again here because the user may have picked one, or the offer
            // may have changed, since the call was queued. A choice that is offered is left alone.
            if (offered) return;
            const std::optional<QString> type = commerce::preselectedType(list, self->m_preselectReset);
            // With no type to preselect nothing is called, so no rebuild follows and the cycle
            // ends.
            if (type) self->select(*type);
        },
        Qt::QueuedConnection);
}

void PlanDetailPage::rebuildOptions(const QList<commerce::PriceOption> &list)
{
    // Made before the old cards are cleared and held to the end of the method. The key set on each
    // new card is its option type, which identifies the same option across a rebuild.
    const RebuildFocus keepFocus(m_optionGrid);
    clearLayoutItems(m_optionLayout);
    // Remembered so that resizeEvent can tell whether a new width really changes the layout.
    m_laidOutColumns = columns();
    const int height = m_laidOutColumns == 3 ? 75 : 70;
    for (int i = 0; i < list.size(); ++i) {
        const commerce::PriceOption &o = list[i];
        const qint64 price = discounted(o.price);
        // The struck price appears only where the coupon changes the amount: 1000 discounted to
        // 800 shows both, 1000 left at 1000 shows just one.
        const QString full = m_coupon && price != o.price ? money::format(o.price) : QString();
        auto *card = new OptionCard(o, money::format(price), full, m_selected && *m_selected == o.type, m_optionGrid);
        card->setFixedHeight(height);
        setRebuildKey(card, o.type);
        // Copied for the handler, because the reference into the list does not outlive this
        // method.
        const QString type = o.type;
        // A click toggles a checkable card, but select rebuilds the cards from the stored type, so
        // clicking the chosen card again leaves it chosen.
        connect(card, &QAbstractButton::clicked, this, [this, type] { select(type); });
        // Fills row by row: the fifth option, index 4, lands in row 1, column 1 with three
        // columns, and in row 2, column 0 with two.
        m_optionLayout->addWidget(card, i / m_laidOutColumns, i % m_laidOutColumns);
    }
    // The grid keeps its stretch factors when emptied. Going from three columns to two, the third
    // must be set back to 0 or it would still claim a share of the width.
    for (int c = 0; c < 3; ++c) m_optionLayout->setColumnStretch(c, c < m_laidOutColumns ? 1 : 0);
    m_emptyOptions->setVisible(list.isEmpty());
}

void PlanDetailPage::rebuildSummary(const std::optional<commerce::PriceOption> &option)
{
    // A widget takes only one layout, so the old one must go before a new one is set. Deleting a
    // layout leaves its widgets in place, which is why the children are discarded separately.
    delete m_summary->layout();
    for (QWidget *w : m_summary->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) discardWidget(w);
    m_summary->setVisible(option.has_value());
    if (!option) return;
    auto *col = new QVBoxLayout(m_summary);
    col->setContentsMargins(0, 0, 0, 0);
    auto *card = new TintBox([](const color::ColorScheme &c) { return c.surfaceContainerLow; }, 16, m_summary);
    card->setBorder([](const color::ColorScheme &c) { return c.outlineVariant; });
    col->addWidget(card);
    auto *rows = new QVBoxLayout(card);
    rows->setContentsMargins(16, 12, 16, 12);
    rows->setSpacing(6);
    rows->addWidget(detailHeading(appLocalizations().paymentTotal()));
    // Adds one line with the label on the left and the value on the right, and returns the value
    // label so that the caller can strike, colour or name it.
    auto row = [rows](const QString &label, ThemedLabel *value) {
        auto *line = new QHBoxLayout;
        auto *l = new ThemedLabel(label + QStringLiteral(":"), [](const TextTheme &t) { return t.bodyMedium; },
                                  [](const color::ColorScheme &c) { return c.onSurfaceVariant; });
        l->setWordWrap(false);
        line->addWidget(l);
        line->addStretch(1);
        value->setWordWrap(false);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        line->addWidget(value);
        rows->addLayout(line);
        return value;
    };
    auto body = [](const TextTheme &t) { return t.bodyMedium; };
    row(appLocalizations().packagePeriod(), new ThemedLabel(AppLocalizations::lookup(option->labelKey), body));
    auto *original = row(appLocalizations().originalPrice(), new ThemedLabel(money::format(option->price), body));
    // With a coupon this amount appears twice, as the discounted price and as the total; without
    // one it equals the original price.
    const qint64 toPay = discounted(option->price);
    if (m_coupon) {
        original->setStruck(true);
        original->setColorRole([](const color::ColorScheme &c) { return c.onSurfaceVariant; });
        row(appLocalizations().sale(), new ThemedLabel(m_coupon->discountDescription(), body,
                                                        [](const color::ColorScheme &c) { return c.error; }));
        row(appLocalizations().saleBack(), new ThemedLabel(money::format(toPay), body));
    } else {
        original->setBold(true);
    }
    auto *divider = new TintBox([](const color::ColorScheme &c) { return c.outlineVariant; }, 0);
    divider->setFixedHeight(1);
    rows->addWidget(divider);
    auto *pay = row(appLocalizations().amountToPay(),
                    new ThemedLabel(money::format(toPay), [](const TextTheme &t) { return t.titleLarge.toBold(); },
                                    [](const color::ColorScheme &c) { return c.primary; }));
    // The name by which amountToPayText finds this label, since the label is made anew on each
    // rebuild and no member points to it.
    pay->setObjectName(QStringLiteral("amountToPay"));
}

QList<QAbstractButton *> PlanDetailPage::optionCards() const
{
    QList<QAbstractButton *> cards;
    // The grid returns items in the order they were added, so the cards come in the order of the
    // options.
    for (int i = 0; i < m_optionLayout->count(); ++i)
        if (auto *b = qobject_cast<QAbstractButton *>(m_optionLayout->itemAt(i)->widget())) cards << b;
    return cards;
}

QString PlanDetailPage::amountToPayText() const
{
    // Empty while the summary is hidden for lack of a buyable option. The hidden flag is used
    // because plain visibility would also be false before the window is first shown.
    if (!m_summary->isVisibleTo(const_cast<PlanDetailPage *>(this)) && m_summary->isHidden()) return QString();
    auto *label = m_summary->findChild<ThemedLabel *>(QStringLiteral("amountToPay"));
    return label ? label->text() : QString();
}

QString PlanDetailPage::noticeText() const
{
    return m_notice->isHidden() ? QString() : m_notice->text();
}

// Asks the server whether the typed code applies to this plan and keeps the coupon on success. A
// blank code, or one of spaces only, ends with an error on the field and no request.
QCoro::Task<> PlanDetailPage::checkCoupon()
{
    const QString code = m_couponField->text().trimmed();
    if (code.isEmpty()) {
        m_couponField->setError(appLocalizations().couponCodeInput());
        scrollIntoViewWhenLaidOut(m_couponField);
        co_return;
    }
    if (m_checking) co_return;
    QPointer<PlanDetailPage> self(this);
    m_checking = true;
    m_couponField->clearError();
    // The earlier coupon goes before the request, so the page shows full prices while waiting and
    // a rejected code cannot leave the old discount in force.
    m_coupon.reset();
    rebuild();
    const Result<QJsonObject> reply = co_await apiService().checkCoupon(code, m_plan.id);
    // From here on members may be touched only if the page still exists; the reply itself lives in
    // the coroutine and stays valid either way.
    if (!self) co_return;
    m_checking = false;
    std::optional<Coupon> coupon;
    // An error reply, or one without data, leaves the coupon empty and ends in the same message on
    // the field.
    if (reply.isSuccess() && reply.data) coupon = Coupon::fromJson(*reply.data);
    if (coupon)
        m_coupon = coupon;
    else
        m_couponField->setError(appLocalizations().checkCouponFailed());
    rebuild();
    // The answer shows where the user looks, not under the buy bar.
    scrollIntoViewWhenLaidOut(coupon ? m_couponBox : static_cast<QWidget *>(m_couponField));
}

QCoro::Task<> PlanDetailPage::buyNow()
{
    // One order at a time: a second click while the first request is running would otherwise
    // create another.
    if (m_buying) co_return;
    // Bought as the offer stands now, never a choice that left it.
    const std::optional<commerce::PriceOption> option = commerce::buyableOption(options(), m_selected);
    if (!option) co_return;
    QPointer<PlanDetailPage> self(this);
    m_buying = true;
    rebuild();
    const std::optional<Coupon> coupon = m_coupon;
    // Price and coupon code are taken before the wait. The user can pick another option while the
    // order is being made, yet the payment page must get the figures this order was placed with.
    const qint64 finalPrice = discounted(option->price);
    std::optional<QString> code;
    if (coupon) code = coupon->code;
    const Result<QString> reply = co_await apiService().createOrder(m_plan.id, option->type, code);
    if (!self) co_return;
    m_buying = false;
    rebuild();
    // On failure the page stays open with its choice and coupon kept, so the user can press the
    // button again.
    if (reply.isError() || !reply.data) {
        commerceui::notify(this, reply.message, NoticeKind::red);
        co_return;
    }
    // The reply is the new order's trade number. With a price of 2000 that the coupon brings to
    // 1500, the payment page gets both 2000 and 1500.
    BaseNavigator::push(this, new PaymentPage(*reply.data, code, option->price, finalPrice));
}

QCoro::Task<> PlanDetailPage::refreshData()
{
    // Also held back during a purchase or a coupon check, because a refresh clears the coupon and
    // its field.
    if (m_refreshing || m_buying || m_checking) co_return;
    if (commerceui::refreshTooSoon(this, m_lastRefreshMs, kDetailRefreshGuardMs)) co_return;
    QPointer<PlanDetailPage> self(this);
    m_refreshing = true;
    // A refresh starts the coupon over but keeps the chosen option; if that is no longer offered
    // afterwards, rebuild has another one chosen.
    m_coupon.reset();
    m_couponField->clearError();
    m_couponField->setText(QString());
    rebuild();
    const Result<SubscribeResponse> reply = co_await apiService().fetchSubscribeInfo();
    // As the account records' own fetch: a failure leaves no record.
    if (reply.isSuccess() && reply.data)
        subscribeInfoProvider.set(reply.data->data);
    else
        subscribeInfoProvider.set(std::nullopt);
    if (!self) co_return;
    m_refreshing = false;
    if (reply.isError()) {
        commerceui::notify(this, appLocalizations().refreshFailed(QString(reply.message).remove(QStringLiteral("Exception: "))),
                           NoticeKind::red, commerceui::kRefreshFailedMs);
        co_return;
    }
    // Only a success is stamped, so a failed refresh does not hold up the next try. Monotonic time
    // keeps the interval right when the system clock is changed.
    m_lastRefreshMs = TimerSource::current().monotonicMs();
    commerceui::notify(this, appLocalizations().refreshSuccess(), NoticeKind::green, commerceui::kRefreshNoticeMs);
}

void PlanDetailPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Rebuilding replaces every card, so it is done only when the column count changes and not at
    // each step of a resize.
    if (columns() != m_laidOutColumns) rebuild();
}

// --- PlanDetailScaffold -----------------------------------------------------------

PlanDetailScaffold::PlanDetailScaffold(const PlanDetail &plan, bool preselectReset, QWidget *parent)
    : QWidget(parent), m_page(new PlanDetailPage(plan, preselectReset))
{
    m_refresh = new RefreshAction;
    connect(m_refresh, &RefreshAction::triggered, this, [this] {
        // Set busy before the refresh begins and released by the timer alone, also when the
        // refresh returns at once or is still running.
        m_refresh->setBusy(true);
        PlanDetailPage::refresh();
        QPointer<RefreshAction> action(m_refresh);
        TimerSource::current().singleShot(kDetailFrameHoldMs, this, [action] {
            // The action is held through a QPointer, so the timer does not touch it once it has
            // been destroyed.
            if (action) action->setBusy(false);
        });
    });
    CommonScaffold::Config config;
    config.title = l10n::textOf(&AppLocalizations::planDetail);
    config.actions = {m_refresh};
    // The page was made without a parent in the initialiser list and is handed to the scaffold
    // here, together with the finished configuration.
    auto *scaffold = new CommonScaffold(m_page, config, this);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(scaffold);
}

void PlanDetailScaffold::open(QWidget *context, const PlanDetail &plan, bool preselectReset)
{
    BaseNavigator::push(context, new PlanDetailScaffold(plan, preselectReset));
}

#include "plan_detail_page.moc"
