/*
 * Builds the account page from three cards and switches it between a loading, an error, an empty
 * and a content view. Records enter through applyRecords, either straight from the account
 * containers or after fetchData has loaded them; setBody, render and renderSupport then bring the
 * widgets in line with m_user, m_subscribe and the remote configuration. The page owns the
 * ProfileHooks, and the gift-card box only points to them. Loads, redemption and sign-out are
 * coroutines that can outlive the widgets, hence the QPointers around each co_await. The cards
 * have to exist before the texts, connections and first load that use them.
 */
#include "pages/account/profile_fragment.h"
#include "widgets/layout_items.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QStackedLayout>
#include <QUrl>
#include <QVBoxLayout>

#include "common/account/account_rules.h"
#include "common/money.h"
#include "common/panel/api_service.h"
#include "common/panel/config_service.h"
#include "common/safe_url.h"
#include "common/subscription_card_logic.h"
#include "controller.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_notifier.h"
#include "manager/shell_box.h"
#include "manager/status_manager.h"
#include "pages/account/auth_layout.h"
#include "pages/account/form_parts.h"
#include "pages/account/login_controls.h"
#include "pages/support/support_routes.h"
#include "providers/account.h"
#include "providers/payment.h"
#include "state.h"
#include "widgets/accessible.h"
#include "widgets/animated_boxes.h"
#include "widgets/buttons.h"
#include "widgets/cards.h"
#include "widgets/message_dialog.h"
#include "widgets/overlay.h"
#include "widgets/scaffold.h"
#include "widgets/theme.h"
#include "widgets/theme_follow.h"
#include "widgets/scroll_behavior.h"

namespace {

constexpr int kProfileContentMaxWidth = 720;
// Shared by the support rows and the gift-card header, so the header lines up with the entries
// around it.
constexpr int kSupportRowHeight = 52;

// One entry of the support card: icon, label, an optional dimmed trailing
// text and a forward arrow; Enter and Space press it.
class SupportEntryRow : public QAbstractButton {
public:
    // The row paints itself completely, so any state it shows has to call update() when it
    // changes. Its height is fixed and its width takes what the card offers.
    SupportEntryRow(IconGlyph icon, QWidget *parent = nullptr) : QAbstractButton(parent), m_icon(icon)
    {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    void setLabel(const QString &text)
    {
        setText(text);
        setAccessibleName(text);
        updateGeometry();
        update();
    }
    // brief: what shows when the whole text does not fit (the figure alone).
    void setTrailing(const QString &text, const QString &brief = QString())
    {
        // Both strings are kept because the choice between them depends on the width at paint
        // time. Empty strings remove the trailing text.
        m_trailing = text;
        m_brief = brief;
        // Assistive tools get the whole text even when only the brief form, or an elided one, is
        // painted.
        setAccessibleDescription(text);
        update();
    }
    QString trailing() const { return m_trailing; }
    QSize sizeHint() const override { return {240, kSupportRowHeight}; }

protected:
    // The hover layer depends on underMouse(), which is read only while painting, so entering and
    // leaving must each ask for a repaint.
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }
    void paintEvent(QPaintEvent *) override
    {
        const auto &theme = Theme::of(this);
        const auto &c = theme.colors;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || hasFocus() || isDown()) {
            QColor hover = c.onSurface;
            // One layer stands for three states, the strongest winning: pressed 0.12, then focused
            // 0.10, then merely hovered 0.06.
            hover.setAlphaF(isDown() ? 0.12f : hasFocus() ? 0.10f : 0.06f);
            p.setPen(Qt::NoPen);
            p.setBrush(hover);
            p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 10, 10);
        }
        // The layer alone hardly shows the focus.
        if (hasFocus()) accessible::paintFocusRing(p, this, QRectF(rect()), 12);
        const int h = height();
        // The icon in a tinted round box.
        QColor box = c.primary;
        box.setAlphaF(0.12f);
        p.setPen(Qt::NoPen);
        p.setBrush(box);
        p.drawRoundedRect(QRectF(12, (h - 36) / 2.0, 36, 36), 10, 10);
        // The 20 px icon is centred in the 36 px box: the box starts at x = 12, and (36 - 20) / 2
        // = 8 gives x = 20. At the usual height of 52 the box starts at y = 8 and the icon at y =
        // 16.
        icons::paint(p, m_icon, QRectF(20, (h - 20) / 2.0, 20, 20), c.primary);
        const int arrow = 20;
        icons::paint(p, IconGlyph::chevronRight, QRectF(width() - 12 - arrow, (h - arrow) / 2.0, arrow, arrow),
                     c.onSurfaceVariant);
        // Right edge of the text area: 12 px margin, the arrow and an 8 px gap. In a row 400 px
        // wide this is 360, and with the text starting at 60 there are 300 px to share.
        int right = width() - 12 - arrow - 8;
        const QFont labelFont = theme.text.bodyLarge.font();
        const QFont trailingFont = theme.text.bodySmall.font();
        const int left = 60;
        // Clamped at zero so that a very narrow row never hands a negative width to the font
        // metrics.
        const int available = std::max(0, right - left);
        // The trailing text takes at most half the room; the label the rest.
        if (!m_trailing.isEmpty()) {
            const QFontMetrics fm(trailingFont);
            // With 300 px available the limit is 150: a whole text of 180 px gives way to the
            // brief one, while a text of 140 px stays. Without a brief form the whole text is kept
            // and the next line elides it.
            const QString whole = fm.horizontalAdvance(m_trailing) <= available / 2 || m_brief.isEmpty() ? m_trailing : m_brief;
            const QString shown = fm.elidedText(whole, Qt::ElideRight, available / 2);
            const int w = fm.horizontalAdvance(shown);
            p.setFont(trailingFont);
            p.setPen(c.onSurfaceVariant);
            p.drawText(QRect(right - w, 0, w, h), Qt::AlignVCenter | Qt::AlignRight, shown);
            // The label gets what the trailing text really used, not a fixed half: a 50 px figure
            // moves the edge from 360 to 302 and leaves the label 242 px.
            right -= w + 8;
        }
        const QFontMetrics fm(labelFont);
        p.setFont(labelFont);
        p.setPen(c.onSurface);
        p.drawText(QRect(left, 0, std::max(0, right - left), h), Qt::AlignVCenter | Qt::AlignLeft,
                   fm.elidedText(text(), Qt::ElideRight, std::max(0, right - left)));
    }

private:
    IconGlyph m_icon;
    QString m_trailing;
    QString m_brief;
};

// The header row of the gift-card box: the gift icon, the title and an
// arrow that points up while the box is open.
class GiftCardHeader : public QAbstractButton {
    Q_OBJECT
public:
    // The class carries Q_OBJECT inside a .cpp file, so the moc include at the end of this file
    // has to stay.
    explicit GiftCardHeader(QWidget *parent = nullptr) : QAbstractButton(parent)
    {
        accessible::setExpander(this);
        // A click toggles the checked state, which is the open state: paintEvent turns the arrow
        // by it, and the toggled signal drives GiftCardManager::setExpanded.
        setCheckable(true);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return {240, kSupportRowHeight}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const auto &theme = Theme::of(this);
        const auto &c = theme.colors;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || hasFocus()) {
            QColor hover = c.onSurface;
            hover.setAlphaF(hasFocus() ? 0.10f : 0.06f);
            p.setPen(Qt::NoPen);
            p.setBrush(hover);
            p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 10, 10);
        }
        if (hasFocus()) accessible::paintFocusRing(p, this, QRectF(rect()), 12);
        const int h = height();
        QColor box = c.tertiary;
        box.setAlphaF(0.14f);
        p.setPen(Qt::NoPen);
        p.setBrush(box);
        p.drawRoundedRect(QRectF(12, (h - 36) / 2.0, 36, 36), 10, 10);
        icons::paint(p, IconGlyph::gift, QRectF(20, (h - 20) / 2.0, 20, 20), c.tertiary);
        const QRectF arrow(width() - 32, (h - 20) / 2.0, 20, 20);
        // Rotation works around the origin, so the arrow's centre is moved there, turned and moved
        // back. The restore is needed, or the title below would be painted upside down while the
        // box is open.
        p.save();
        p.translate(arrow.center());
        if (isChecked()) p.rotate(180);
        p.translate(-arrow.center());
        icons::paint(p, IconGlyph::expandMore, arrow, c.onSurfaceVariant);
        p.restore();
        const QFont f = theme.text.bodyLarge.font();
        p.setFont(f);
        p.setPen(c.onSurface);
        // Ends the title 8 px before the arrow, which starts at width() - 32. At 400 px the title
        // runs from 60 to 360.
        const int right = width() - 40;
        p.drawText(QRect(60, 0, std::max(0, right - 60), h), Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(f).elidedText(text(), Qt::ElideRight, std::max(0, right - 60)));
    }
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }
};

// The user card, the support card and the sign-out card all pass through here, which keeps their
// corners alike.
QWidget *profileCard(QWidget *content)
{
    CommonCardOptions options;
    options.radius = 16;
    return new CommonCard(content, options);
}

} // namespace

// --- ProfileHooks ---------------------------------------------------------------

ProfileHooks ProfileHooks::fromServices()
{
    // Starts from the card's standard service hooks and changes only what differs on this page.
    ProfileHooks h;
    h.card = SubscriptionCardHooks::fromServices();
    // The page loads the records itself and hands them over with showRecords, so the card must not
    // start a load of its own.
    h.card.loadsItself = false;
    h.card.planlessNamedNoSubscription = true;
    h.card.captionIcons = true;
    // The plan detail page with the first price option, never the reset.
    const auto openPlanDetail = h.card.openPlanDetail;
    // The wrapper drops the caller's flag and always passes false. It captures a copy of the
    // earlier hook; calling h.card.openPlanDetail from inside would end in the wrapper calling
    // itself.
    h.card.openPlanDetail = [openPlanDetail](QWidget *context, QJsonObject detail, bool) {
        openPlanDetail(context, detail, false);
    };
    // The texts are looked up when a failure occurs, not when the hooks are built, so they follow
    // a later language change.
    h.card.planDetailFailureText = [](QString failure) {
        subcard::PlanDetailFailureTexts texts;
        texts.timeout = appLocalizations().networkConnectionTimeout();
        texts.socket = appLocalizations().networkConnectionFailed();
        texts.signedOut = appLocalizations().loginStatusExpired();
        return subcard::planDetailFailureText(failure, texts);
    };
    h.card.planDetailTimeoutText = [] { return appLocalizations().requestTimeout(); };
    // Asks the service on every call, so the page sees a configuration that arrived after the
    // hooks were made.
    h.remoteConfig = [] { return configService().currentConfig(); };
    h.redeemGiftCard = [](QString code) { return apiService().redeemGiftCard(code); };
    h.redeemXboardGiftCard = [](QString code) { return apiService().redeemXboardGiftCard(code); };
    // A coroutine lambda keeps its captures in the closure, not in the coroutine frame, so it is
    // best left without any. With no app controller it finishes without doing anything.
    h.signOut = []() -> QCoro::Task<> {
        if (globalState().hasAppController())
            co_await globalState().appController()->signOut(AppController::SignOutReason::logout);
    };
    h.notify = [](QWidget *context, QString text) { StatusManager::showNotifier(context, text); };
    // The card's failures keep its own bar on the error colour at the
    // window's bottom edge, as on the dashboard (h.card.showError).
    return h;
}

// --- GiftCardManager ------------------------------------------------------------

GiftCardManager::GiftCardManager(ProfileHooks *hooks, QWidget *parent) : QWidget(parent), m_hooks(hooks)
{
    // The hooks pointer is borrowed from the page, so the owner has to keep them alive as long as
    // this box can use them.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header = new GiftCardHeader;
    column->addWidget(m_header);
    m_body = new QWidget;
    auto *body = new QVBoxLayout(m_body);
    body->setContentsMargins(16, 4, 16, 12);
    body->setSpacing(10);
    m_code = new QLineEdit;
    accessible::setClearButton(m_code);
    m_code->setMinimumHeight(44);
    m_redeem = new FormButton(QString(), IconGlyph::gift);
    m_redeem->setFixedHeight(48);
    body->addWidget(m_code);
    body->addWidget(m_redeem);
    column->addWidget(m_body);
    // Hidden to match m_expanded and the unchecked header, which both start as false.
    m_body->hide();

    connect(m_header, &QAbstractButton::toggled, this, &GiftCardManager::setExpanded);
    // The button and the Return key run the same coroutine; the m_redeeming check inside it keeps
    // them from redeeming twice.
    connect(m_redeem, &QAbstractButton::clicked, this, [this] { detachTask(redeemGiftCard()); });
    connect(m_code, &QLineEdit::returnPressed, this, [this] { detachTask(redeemGiftCard()); });
    QWidget::setTabOrder(m_header, m_code);
    QWidget::setTabOrder(m_code, m_redeem);
    // The button was created with an empty text, so the labels have to be filled in once here.
    retranslate();
}

void GiftCardManager::setBoxEnabled(bool enabled)
{
    setVisible(enabled);
}

// Reached from a click on the header and directly from code, such as the page's setBody. In both
// cases m_expanded, the arrow and the body end up in the same state.
void GiftCardManager::setExpanded(bool expanded)
{
    m_expanded = expanded;
    {
        // The header's toggled signal is connected to this very method, so without the blocker a
        // call from code would enter it a second time through setChecked.
        const QSignalBlocker block(m_header);
        m_header->setChecked(expanded);
    }
    m_header->update();
    m_body->setVisible(expanded);
}

void GiftCardManager::setRedeeming(bool on)
{
    m_redeeming = on;
    m_redeem->setBusy(on);
}

QCoro::Task<> GiftCardManager::redeemGiftCard()
{
    // The code is copied before the wait because a page reload may clear the field while the
    // request is still running.
    const QString code = m_code->text().trimmed();
    const auto notify = m_hooks->notify;
    if (code.isEmpty()) {
        notify(this, appLocalizations().pleaseInputGiftCardCode());
        co_return;
    }
    // Return in the code field can arrive while the button is busy, so a second request has to be
    // stopped here as well.
    if (m_redeeming) co_return;
    QPointer<GiftCardManager> self(this);
    setRedeeming(true);
    // Read at each redemption, so a changed configuration applies to the next one. An exchange of
    // 2 picks redeemXboardGiftCard; 1, or 0 when no configuration is held, picks redeemGiftCard.
    const std::optional<RemoteConfig> config = m_hooks->remoteConfig();
    const qint64 exchange = config ? config->exchange : 0;
    // A copy of the function object stays in the coroutine frame, so it lives through the wait
    // even if the page and its hooks are destroyed.
    const auto redeem = exchange == 2 ? m_hooks->redeemXboardGiftCard : m_hooks->redeemGiftCard;
    const Result<bool> answer = co_await redeem(code);
    // The box may have been destroyed during the wait; from here on its members may only be
    // touched if it still exists.
    if (!self) co_return;
    if (answer.isSuccess()) {
        notify(this, appLocalizations().redeemGiftCardSuccess());
        m_code->clear();
        // The page answers by reloading, which goes through setBody(Body::loading) and closes this
        // box.
        Q_EMIT redeemed();
    } else {
        notify(this, account::shownError(answer.message));
    }
    // The notice and the signal run outside code that may remove the box, so it is checked again
    // before the busy state is taken back.
    if (!self) co_return;
    setRedeeming(false);
}

void GiftCardManager::retranslate()
{
    m_header->setText(appLocalizations().redeemGiftCard());
    m_header->setAccessibleName(appLocalizations().redeemGiftCard());
    m_code->setPlaceholderText(appLocalizations().pleaseInputGiftCardCode());
    m_code->setAccessibleName(appLocalizations().pleaseInputGiftCardCode());
    m_redeem->setText(appLocalizations().redeem());
    m_redeem->setAccessibleName(appLocalizations().redeem());
}

void GiftCardManager::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The box catches the language change itself, whereas the page listens to LocaleNotifier.
    if (event->type() == QEvent::LanguageChange) retranslate();
}

// --- ProfileFragment --------------------------------------------------------------

ProfileFragment::ProfileFragment(ProfileHooks hooks, QWidget *parent) : QWidget(parent), m_hooks(std::move(hooks))
{
    auto *body = new QWidget;
    m_stack = new QStackedLayout(body);

    auto *loading = new QWidget;
    auto *lc = new QVBoxLayout(loading);
    lc->addStretch(1);
    lc->addWidget(new CommonCircleLoading(loading), 0, Qt::AlignHCenter);
    lc->addStretch(1);

    auto *error = new QWidget;
    auto *ec = new QVBoxLayout(error);
    ec->setContentsMargins(24, 24, 24, 24);
    ec->addStretch(1);
    m_errorLabel = formparts::plainLabel();
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_retry = new MaterialButton(QString(), MaterialButton::Kind::filled);
    m_retry->setIconGlyph(IconGlyph::refresh);
    ec->addWidget(m_errorLabel);
    ec->addSpacing(16);
    ec->addWidget(m_retry, 0, Qt::AlignHCenter);
    ec->addStretch(1);

    auto *empty = new QWidget;
    auto *emc = new QVBoxLayout(empty);
    m_emptyLabel = formparts::plainLabel();
    m_emptyLabel->setAlignment(Qt::AlignCenter);
    emc->addWidget(m_emptyLabel);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 24);
    column->setSpacing(16);
    // The card gets the card hooks out of m_hooks, which the constructor has already filled from
    // its argument.
    m_card = new UserSubscriptionCard(m_hooks.card);
    column->addWidget(profileCard(m_card));
    column->addWidget(buildSupportCard());
    column->addWidget(buildLogoutCard());
    column->addStretch(1);
    // The row layout centres a widget that may not grow further: in a 1000 px viewport the column
    // is 720 px wide with 140 px free on each side.
    content->setMaximumWidth(kProfileContentMaxWidth);
    auto *holder = new QWidget;
    auto *hl = new QHBoxLayout(holder);
    hl->setContentsMargins(0, 0, 0, 0);
    hl->addWidget(content);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scrollsWithKeyboard(scroll);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(holder);

    // The order must match the Body enum (loading 0, error 1, empty 2, content 3), because
    // render() uses the enum value as the stack index.
    m_stack->addWidget(loading);
    m_stack->addWidget(error);
    m_stack->addWidget(empty);
    m_stack->addWidget(scroll);

    m_refreshAction = new IconButton(IconGlyph::refresh);
    CommonScaffold::Config config;
    config.title = l10n::textOf(&AppLocalizations::my);
    config.actions << m_refreshAction;
    m_scaffold = new CommonScaffold(body, config, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scaffold);

    connect(m_refreshAction, &QAbstractButton::clicked, this, [this] { detachTask(fetchData(true)); });
    connect(m_retry, &QAbstractButton::clicked, this, [this] { detachTask(fetchData(true)); });
    // Besides reloading this page, a redemption is announced like a payment, so other listeners of
    // that provider learn of it too. m_gift was created by buildSupportCard, so this has to come
    // after it.
    connect(m_gift, &GiftCardManager::redeemed, this, [this] {
        detachTask(refresh());
        paymentSuccessNotifierProvider.notifier().notifyPaymentSuccess();
    });
    connect(l10n::LocaleNotifier::instance(), &l10n::LocaleNotifier::localeChanged, this,
            &ProfileFragment::retranslate);
    // Every payment or redemption: the records may have changed.
    paymentSuccessNotifierProvider.listen(this, [this](const bool &) { detachTask(refresh()); });
    // A newer user record loaded elsewhere (the invite page after a
    // transfer or a withdrawal) moves the commission balance shown here.
    userInfoProvider.listen(this, [this](const std::optional<UserInfo> &user) {
        // Skipped when there is no user, when this page has no record yet (its own load will bring
        // one) and when nothing changed. Otherwise only the support card is redrawn.
        if (!user || !m_user || *user == *m_user) return;
        m_user = *user;
        renderSupport();
    });

    // The order matters: texts first, then the loading view, then the load. If both records are
    // already held, loadDataIfNeeded shows the content at once, and a later setBody(Body::loading)
    // would cover it again.
    retranslate();
    setBody(Body::loading);
    detachTask(loadDataIfNeeded());
}

ProfileFragment::~ProfileFragment() = default;

QWidget *ProfileFragment::buildSupportCard()
{
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(4, 12, 4, 8);
    column->setSpacing(0);
    m_supportTitle = formparts::plainLabel();
    m_supportTitle->setContentsMargins(12, 0, 12, 8);
    column->addWidget(m_supportTitle);

    // Returns a tap handler that opens the route in a sheet. The title is looked up at the tap, so
    // it follows the language. The label is captured as a bare pointer and must therefore be a
    // string literal.
    auto sheet = [this](const QString &route, const char *label, int maxWidth = 450, bool framed = false) {
        return [this, route, label, maxWidth, framed] {
            pageroutes::SheetOptions options;
            options.maxWidth = maxWidth;
            options.framed = framed;
            options.refreshAction = framed;
            options.title = AppLocalizations::lookup(QLatin1String(label));
            pageroutes::openSheet(this, route, {}, options);
        };
    };
    // The support pages choose their own presentation and frame.
    auto support = [this](const QString &route) { return [this, route] { pageroutes::open(this, route); }; };
    // Rows appear in the order of these calls. Each key serves twice: for finding the row in
    // m_entries and, except for "settings", as the name retranslate() looks the label up by.
    addEntry(column, QStringLiteral("orders"), IconGlyph::receipt, sheet(pageroutes::kOrders, "orders"));
    addEntry(column, QStringLiteral("trafficDetail"), IconGlyph::dataUsage, support(supportroutes::kTrafficDetail));
    addEntry(column, QStringLiteral("myTickets"), IconGlyph::ticket, support(supportroutes::kTicketList));
    addEntry(column, QStringLiteral("onlineCustomerService"), IconGlyph::headset, [this] { handleCustomerServiceTap(); });
    addEntry(column, QStringLiteral("officialWebsite"), IconGlyph::globe, [this] { launchUrl(QStringLiteral("website")); });
    addEntry(column, QStringLiteral("joinGroup"), IconGlyph::send, [this] { launchUrl(QStringLiteral("group")); });
    addEntry(column, QStringLiteral("inviteCodeManagement"), IconGlyph::people,
             sheet(pageroutes::kInvite, "inviteCodeManagement"));
    addEntry(column, QStringLiteral("knowledgeCenter"), IconGlyph::book, support(supportroutes::kKnowledgeCenter));
    // The box gets the address of the page's own hooks, not a copy.
    m_gift = new GiftCardManager(&m_hooks);
    m_gift->setObjectName(QStringLiteral("gift_card_manager"));
    column->addWidget(m_gift);
    addEntry(column, QStringLiteral("changePassword"), IconGlyph::lockReset,
             sheet(pageroutes::kChangePassword, "changePassword"));
    addEntry(column, QStringLiteral("settings"), IconGlyph::settings, [this] {
        pageroutes::SheetOptions options;
        options.maxWidth = 350;
        // Joined from two texts in the same way as the row label in retranslate(); change both
        // together.
        options.title = appLocalizations().tools() + appLocalizations().settings();
        pageroutes::openSheet(this, pageroutes::kSettings, {}, options);
    });
    return profileCard(inner);
}

void ProfileFragment::addEntry(QVBoxLayout *column, const QString &key, IconGlyph icon, std::function<void()> onTap)
{
    auto *row = new SupportEntryRow(icon);
    connect(row, &QAbstractButton::clicked, this, [row, onTap = std::move(onTap)] {
        // Must be declared before the call, so that it is in place for as long as the tap action
        // runs.
        const PressedOpener opener(row);
        onTap();
    });
    // Only SupportEntryRow objects may go into this map: retranslate() and renderSupport() cast
    // its values to that type unchecked.
    m_entries.insert(key, row);
    column->addWidget(row);
}

QWidget *ProfileFragment::buildLogoutCard()
{
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(16, 14, 16, 16);
    column->setSpacing(12);
    auto *head = new QHBoxLayout;
    auto *icon = new QLabel;
    // A pixmap has its colour baked in, so it has to be drawn again whenever the theme changes.
    followTheme(icon, [this, icon] {
        icon->setPixmap(icons::pixmap(IconGlyph::logout, 22, Theme::colors(this).error, devicePixelRatioF()));
    });
    m_logoutTitle = formparts::plainLabel();
    head->addWidget(icon);
    head->addSpacing(8);
    head->addWidget(m_logoutTitle, 1);
    column->addLayout(head);
    m_logout = new FormButton(QString(), IconGlyph::logout);
    m_logout->setErrorTone(true);
    m_logout->setFixedHeight(48);
    column->addWidget(m_logout);
    connect(m_logout, &QAbstractButton::clicked, this, &ProfileFragment::handleLogout);
    return profileCard(inner);
}

// Sets texts as well as fonts and colours, and therefore serves both language and theme changes.
// It ends in renderSupport() because the commission text is also translated.
void ProfileFragment::retranslate()
{
    m_refreshAction->setAccessibleName(appLocalizations().refresh());
    m_refreshAction->setToolTip(appLocalizations().refresh());
    m_retry->setText(appLocalizations().retry());
    m_retry->setAccessibleName(appLocalizations().retry());
    m_emptyLabel->setText(appLocalizations().noMessage());
    m_supportTitle->setText(appLocalizations().helpAndSupport());
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        const QString label = it.key() == QLatin1String("settings")
                                  ? appLocalizations().tools() + appLocalizations().settings()
                                  : AppLocalizations::lookup(it.key());
        static_cast<SupportEntryRow *>(it.value())->setLabel(label);
    }
    m_logoutTitle->setText(appLocalizations().accountManagement());
    m_logout->setText(appLocalizations().logout());
    m_logout->setAccessibleName(appLocalizations().logout());
    const auto &theme = Theme::of(this);
    formparts::paint(m_errorLabel, theme.text.bodyLarge, theme.colors.error);
    formparts::paint(m_emptyLabel, theme.text.bodyLarge, theme.colors.onSurfaceVariant);
    formparts::paint(m_supportTitle, theme.text.titleMedium, theme.colors.onSurface, true);
    formparts::paint(m_logoutTitle, theme.text.titleMedium, theme.colors.onSurface, true);
    renderSupport();
}

void ProfileFragment::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The label colours were taken from the theme when retranslate() last ran, so a new palette or
    // style needs another run.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) retranslate();
}

QCoro::Task<> ProfileFragment::refresh()
{
    co_await fetchData(true);
}

// Shows the records held in the account containers without a request if both are there; if either
// is missing, both are loaded.
QCoro::Task<> ProfileFragment::loadDataIfNeeded()
{
    const std::optional<UserInfo> user = userInfoProvider.read();
    const std::optional<SubscribeInfo> subscribe = subscribeInfoProvider.read();
    if (!user || !subscribe) {
        co_await fetchData(false);
        co_return;
    }
    applyRecords(*user, *subscribe);
}

// Every result goes through the helper below, which checks that the page still exists. Queued
// changes run in the order they were posted, so the loading view always comes before the result of
// the same load.
QCoro::Task<> ProfileFragment::fetchData(bool immediate)
{
    QPointer<ProfileFragment> self(this);
    // Without immediate the change waits for the current event to end
    // (the first load runs while the page is being built).
    auto later = [self, immediate](std::function<void(ProfileFragment *)> fn) {
        if (immediate) {
            if (self) fn(self);
            return;
        }
        QMetaObject::invokeMethod(
            self, [self, fn] { if (self) fn(self); }, Qt::QueuedConnection);
    };
    later([](ProfileFragment *p) {
        p->m_error.reset();
        p->setBody(Body::loading);
    });
    // A local copy stays valid if the page is destroyed while the load is running.
    const SubscriptionCardHooks hooks = m_hooks.card;
    const Result<AccountRecords> loaded = co_await loadAccountRecords(hooks);
    if (loaded.isError()) {
        // Taken by value because a queued change may run after this coroutine has ended and its
        // locals are gone.
        const QString message = loaded.message;
        later([message](ProfileFragment *p) {
            p->m_error = message;
            p->setBody(Body::error);
        });
        co_return;
    }
    const AccountRecords records = *loaded.data;
    later([records](ProfileFragment *p) { p->applyRecords(records.user, records.subscribe); });
}

// The single way into the content view. Both records are stored before setBody, which checks them,
// and an earlier error is dropped.
void ProfileFragment::applyRecords(const UserInfo &user, const SubscribeInfo &subscribe)
{
    m_user = user;
    m_subscribe = subscribe;
    m_error.reset();
    // The card also derives the subscription status.
    m_card->showRecords(user, subscribe);
    setBody(Body::content);
}

void ProfileFragment::setBody(Body body)
{
    // The content view needs both records; if either is missing, the empty view takes its place.
    if (body == Body::content && (!m_user || !m_subscribe)) body = Body::empty;
    m_body = body;
    if (body == Body::loading) {
        // A reload shows the cards afresh: the gift-card box closed and empty.
        m_gift->setExpanded(false);
        m_gift->codeField()->clear();
    }
    render();
}

void ProfileFragment::render()
{
    m_errorLabel->setText(m_error.value_or(QString()));
    m_stack->setCurrentIndex(int(m_body));
    // Repeated on each change of view, so the rows also follow a configuration that has changed
    // since the last one.
    renderSupport();
}

// Sets which entries show and what the invite row adds. Orders, invites, password and settings are
// not touched and stay visible.
void ProfileFragment::renderSupport()
{
    const std::optional<RemoteConfig> config = m_hooks.remoteConfig ? m_hooks.remoteConfig() : std::nullopt;
    auto show = [this](const char *key, bool on) {
        // A key without a row is skipped.
        if (QAbstractButton *row = m_entries.value(QLatin1String(key))) row->setVisible(on);
    };
    // Two defaults apply while no configuration is held: traffic, tickets and knowledge show
    // unless switched off by a 0, but chat, website, group and the gift-card box need a value from
    // the configuration and stay hidden.
    show("trafficDetail", !config || config->trafficDetails != 0);
    show("myTickets", !config || config->onlineTicket != 0);
    show("onlineCustomerService", config && !config->crisp.isEmpty());
    show("officialWebsite", config && !config->hostSource.isEmpty());
    show("joinGroup", config && !config->customer.isEmpty());
    show("knowledgeCenter", !config || config->knowledgeCenter != 0);
    m_gift->setBoxEnabled(config && config->exchange != 0);
    const QString money = m_user ? money::format(m_user->commissionBalance) : QString();
    const QString commission = m_user ? appLocalizations().commissionBalance() + QStringLiteral(":") + money : QString();
    // The full text is label, colon and amount; the amount alone is the brief form for narrow
    // rows. Without a user both are empty, which clears the trailing text.
    static_cast<SupportEntryRow *>(m_entries.value(QStringLiteral("inviteCodeManagement")))->setTrailing(commission, money);
}

QStringList ProfileFragment::visibleEntries() const
{
    QStringList keys;
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        // isVisibleTo(this) also works while the page itself is not on screen. In the loading,
        // error and empty views the stack hides the scroll area, so the list is empty. The keys
        // come sorted by name, since QMap orders them, not in display order.
        if (it.value()->isVisibleTo(this)) keys << it.key();
    }
    return keys;
}

void ProfileFragment::launchUrl(const QString &kind)
{
    const std::optional<RemoteConfig> config = m_hooks.remoteConfig();
    QString address;
    QString failure;
    if (!config)
        failure = appLocalizations().cannotGetConfigError();
    else if (kind == QLatin1String("website"))
        address = config->hostSource.trimmed();
    else if (kind == QLatin1String("group"))
        address = config->customer.trimmed();
    else
        failure = appLocalizations().unknownLinkType();
    // Reached when the configuration is there but the address is blank. A value of spaces only
    // passes the isEmpty() test that shows the row and is caught here after trimming.
    if (failure.isEmpty() && address.isEmpty())
        failure = kind == QLatin1String("website") ? appLocalizations().cannotGetOfficialWebsiteUrl()
                                                   : appLocalizations().cannotGetGroupUrl();
    if (!failure.isEmpty()) {
        m_hooks.notify(this, failure);
        return;
    }
    // Only http, https and mailto leave the application.
    if (!openOutsideUrl(QUrl(address))) m_hooks.notify(this, appLocalizations().unableToOpenLink() + QStringLiteral(":") + address);
}

void ProfileFragment::handleCustomerServiceTap()
{
    const std::optional<RemoteConfig> config = m_hooks.remoteConfig();
    if (!config || config->crisp.isEmpty()) {
        m_hooks.notify(this, appLocalizations().noFoundSubscription());
        return;
    }
    const auto parsed = account::parseChatTarget(config->crisp);
    // The parse result holds either a chat target or the key of an error text, which is translated
    // before it is shown.
    if (const QString *error = std::get_if<QString>(&parsed)) {
        m_hooks.notify(this, AppLocalizations::lookup(*error));
        return;
    }
    // Passes on only the records held, so the chat page has to cope with either key being absent.
    QVariantMap records;
    if (m_user) records.insert(QStringLiteral("user"), QVariant::fromValue(*m_user));
    if (m_subscribe) records.insert(QStringLiteral("subscribe"), QVariant::fromValue(*m_subscribe));
    openChatPage(this, std::get<account::ChatTarget>(parsed), records);
}

void ProfileFragment::handleLogout()
{
    auto *cancel = new MaterialButton(appLocalizations().cancel(), MaterialButton::Kind::text);
    cancel->setObjectName(QStringLiteral("cancel"));
    auto *confirm = new FormButton(appLocalizations().confirmLogout(), IconGlyph::logout);
    confirm->setObjectName(QStringLiteral("confirmLogout"));
    confirm->setAccessibleName(appLocalizations().confirmLogout());
    confirm->setErrorTone(true);
    confirm->setFixedHeight(44);
    confirm->setMinimumWidth(120);
    // The standard alert dialog: title, text and actions on its surface.
    auto *dialog = new CommonDialog(appLocalizations().logout(), messageLabel(appLocalizations().logoutConfirm(), this),
                                    {cancel, confirm});
    dialog->setObjectName(QStringLiteral("logoutDialog"));
    connect(cancel, &QAbstractButton::clicked, dialog, [dialog] { OverlayRoute::closeFrom(dialog, false); });
    // The dialog is the context of both connections, so they end with it. Disabling cancel and
    // marking confirm as busy keeps a started sign-out from being cancelled or started again.
    connect(confirm, &QAbstractButton::clicked, dialog, [this, dialog, cancel, confirm] {
        cancel->setEnabled(false);
        confirm->setBusy(true);
        // Once confirmed the dialog stays until the sign-out is done.
        if (OverlayRoute *route = OverlayRoute::of(dialog)) route->setBarrier(route->barrierColor(), false, route->hasBlur());
        detachTask(signOut(QPointer<QWidget>(dialog)));
    });
    showCommonDialog(this, dialog);
    QWidget::setTabOrder(cancel, confirm);
    // Comes after showCommonDialog, so the focus is set on a button that is already part of the
    // shown dialog.
    confirm->setFocus(Qt::OtherFocusReason);
}

QCoro::Task<> ProfileFragment::signOut(QPointer<QWidget> dialog)
{
    // Both copies are made before the wait: signing out may destroy the page, and with it m_hooks
    // and this.
    const auto run = m_hooks.signOut;
    QPointer<QWidget> context(this);
    co_await run();
    // The dialog may have gone during the sign-out, so it is closed only if it still exists. The
    // route below is opened from the page if that survived, otherwise from the dialog.
    if (dialog) OverlayRoute::closeFrom(dialog, true);
    // The sign-in page replaces every page, this one included.
    pageroutes::open(context ? context.data() : dialog.data(), QStringLiteral("/login"));
}

#include "profile_fragment.moc"
