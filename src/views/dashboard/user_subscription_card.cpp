/*
 * Shows the signed-in user's subscription as one of three stacked pages: loading, error or data.
 * Records come from the shared account providers when both are there, otherwise through the hooks
 * by way of loadAccountRecords, which writes both providers on success; a caller can also hand
 * them in with showRecords. They end in applyLoaded, which stores them, switches the page and
 * queues an update of the shared subscription status. Page changes go through setView, and rebuild
 * recomputes texts, colours and the action button from the stored records and the current time.
 * Work that outlives an await holds the card by QPointer, since the card may be destroyed
 * meanwhile.
 */
#include "views/dashboard/user_subscription_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "common/async.h"
#include "common/panel/api_service.h"
#include "common/timer_source.h"
#include "controller.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_notifier.h"
#include "manager/shell_box.h"
#include "pages/plan_detail_page.h"
#include "providers/account.h"
#include "providers/payment.h"
#include "providers/subscription_status.h"
#include "state.h"
#include "views/dashboard/dashboard_glyphs.h"
#include "widgets/animated_boxes.h"
#include "widgets/animation.h"
#include "widgets/buttons.h"
#include "widgets/cards.h"
#include "widgets/icons.h"
#include "widgets/overlay.h"
#include "widgets/page_stack.h"
#include "widgets/snack_bar.h"
#include "widgets/theme.h"
#include "widgets/themed_label.h"

namespace {

// Works on its own copy, so the caller's colour is unchanged. The alpha replaces the old one and
// is not multiplied with it.
QColor fade(QColor c, double alpha)
{
    c.setAlphaF(float(alpha));
    return c;
}

// The usage bar, 4 high.
class UsageBar : public QWidget {
public:
    explicit UsageBar(QWidget *parent) : QWidget(parent) { setFixedHeight(4); }
    // The ratio is a share of the width and is not limited here, so the caller must pass 0 to 1.
    void set(double ratio, QColor color)
    {
        m_ratio = ratio;
        m_color = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(fade(m_color, 0.15));
        p.drawRoundedRect(rect(), 2, 2);
        p.setBrush(m_color);
        // Drawn over the faint full-width track: at 300 wide, a ratio of 0.5 fills 150.
        p.drawRoundedRect(QRectF(0, 0, width() * m_ratio, height()), 2, 2);
    }

private:
    double m_ratio = 0;
    QColor m_color;
};

// The eye that shows or masks the e-mail.
class EyeToggle : public QAbstractButton {
public:
    explicit EyeToggle(QWidget *parent) : QAbstractButton(parent)
    {
        setCheckable(true);
        // Checked stands for "address shown". It is set before the card connects to toggled, so it
        // causes no rebuild.
        setChecked(true);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setFixedSize(24, 24);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor c = Theme::colors(this).onSurfaceVariant;
        p.setPen(QPen(c, 1.6));
        p.setBrush(Qt::NoBrush);
        // Two curves meet at the corners of the eye. A quadratic curve only goes halfway to its
        // control point, so the lids reach y 7.5 and 16.5, not 3 and 21, which leaves a gap of 1.5
        // around the pupil of radius 3.
        QPainterPath eye;
        eye.moveTo(3, 12);
        eye.quadTo(12, 3, 21, 12);
        eye.quadTo(12, 21, 3, 12);
        p.drawPath(eye);
        p.drawEllipse(QPointF(12, 12), 3, 3);
        // The slash marks the masked state.
        if (!isChecked()) p.drawLine(QPointF(4, 4), QPointF(20, 20));
        if (hasFocus()) {
            p.setPen(QPen(Theme::colors(this).secondary, 1.5));
            p.drawRoundedRect(rect().adjusted(1, 1, -1, -1), 4, 4);
        }
    }
};

// A glyph on a round tint of its colour: the person before the e-mail, the
// verified mark before the plan.
class GlyphBadge : public QWidget {
public:
    GlyphBadge(IconGlyph glyph, int size, QWidget *parent) : QWidget(parent), m_glyph(glyph)
    {
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QColor c = Theme::colors(this).primary;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(fade(c, 0.12));
        p.drawEllipse(QRectF(rect()));
        // A fifth of the width stays free on each side: a badge of 28 has an inset of 5.6 and a
        // glyph of 16.8.
        const double inset = width() * 0.2;
        icons::paint(p, m_glyph, QRectF(rect()).adjusted(inset, inset, -inset, -inset), c);
    }

private:
    IconGlyph m_glyph;
};

// The error view's mark, in the theme's error colour.
class ErrorMark : public QWidget {
public:
    explicit ErrorMark(QWidget *parent) : QWidget(parent) { setFixedSize(32, 32); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        icons::paint(p, IconGlyph::errorOutline, QRectF(rect()), Theme::colors(this).error);
    }
};

// QLabel guesses the format by default, so a plan name that happens to contain markup would be
// rendered as rich text. Plain text shows it as written.
QLabel *plainLabel(QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    return l;
}

} // namespace

// Binds the hooks to the real services. Fields not assigned here, such as loadsItself, keep the
// struct's initial values.
SubscriptionCardHooks SubscriptionCardHooks::fromServices()
{
    SubscriptionCardHooks h;
    h.fetchUserInfo = []() -> QCoro::Task<Result<UserInfo>> {
        const Result<UserInfoResponse> r = co_await apiService().fetchUserInfo();
        if (r.isError()) co_return Result<UserInfo>::error(r.message);
        // The record sits inside a response wrapper, and r.data may only be read once isError()
        // has been ruled out.
        co_return Result<UserInfo>::success(r.data->data);
    };
    h.fetchSubscribeInfo = []() -> QCoro::Task<Result<SubscribeInfo>> {
        const Result<SubscribeResponse> r = co_await apiService().fetchSubscribeInfo();
        if (r.isError()) co_return Result<SubscribeInfo>::error(r.message);
        co_return Result<SubscribeInfo>::success(r.data->data);
    };
    h.fetchPlanDetail = [](qint64 id) { return apiService().fetchPlanDetail(id); };
    h.toPlans = [] {
        // Without an app controller the tap does nothing.
        if (globalState().hasAppController()) globalState().appController()->toPage(PageLabel::plans);
    };
    h.openPlanDetail = [](QWidget *context, QJsonObject detail, bool reset) {
        PlanDetailScaffold::open(context, PlanDetail::fromJson(detail), reset);
    };
    h.showError = [](QWidget *context, QString text) { SnackBar::showError(context, text); };
    return h;
}

// Fetches the user first and the subscription second, and stops at the first failure with that
// call's message. The hooks are taken by value, so they live in the coroutine's frame and stay
// usable even if the card that started the load is gone.
QCoro::Task<Result<AccountRecords>> loadAccountRecords(SubscriptionCardHooks hooks)
{
    const Result<UserInfo> user = co_await hooks.fetchUserInfo();
    if (user.isError()) co_return Result<AccountRecords>::error(user.message);
    const Result<SubscribeInfo> subscribe = co_await hooks.fetchSubscribeInfo();
    if (subscribe.isError()) co_return Result<AccountRecords>::error(subscribe.message);
    // Both providers are written only after both fetches succeeded. If the second one fails,
    // neither is touched, so a new user is not paired with an old subscription.
    userInfoProvider.set(*user.data);
    subscribeInfoProvider.set(*subscribe.data);
    AccountRecords records;
    records.user = *user.data;
    records.subscribe = *subscribe.data;
    co_return Result<AccountRecords>::success(records);
}

// --- CardActionButton -------------------------------------------------------------

CardActionButton::CardActionButton(QWidget *parent)
    : QAbstractButton(parent), m_press(new AnimationController(subcardsize::kPressMs, this))
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // QWidget::update has several overloads; qOverload picks the one without arguments, so each
    // animation step simply repaints.
    connect(m_press, &AnimationController::valueChanged, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::pressed, m_press, &AnimationController::forward);
    connect(this, &QAbstractButton::released, m_press, &AnimationController::reverse);
}

// The text is painted by hand, so the accessible name is set along with it to keep screen readers
// in step with what is shown.
void CardActionButton::setLook(const QString &text, bool error, IconGlyph glyph)
{
    setText(text);
    setAccessibleName(text);
    m_error = error;
    m_glyph = glyph;
    update();
}

QSize CardActionButton::sizeHint() const
{
    return {200, 44};
}

void CardActionButton::paintEvent(QPaintEvent *)
{
    const auto &c = Theme::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The press value runs from 0 to 1, so the scale goes from 1.0 to 0.95: a button 200 wide is
    // drawn 190 wide when held. Moving the origin to the centre and back makes it shrink towards
    // its middle and not towards the top left corner.
    const double scale = 1.0 - 0.05 * m_press->value();
    p.translate(width() / 2.0, height() / 2.0);
    p.scale(scale, scale);
    p.translate(-width() / 2.0, -height() / 2.0);
    const QColor bg = m_error ? c.errorContainer : c.primaryContainer;
    const QColor fg = m_error ? c.onErrorContainer : c.onPrimaryContainer;
    p.setPen(hasFocus() ? QPen(c.secondary, 2) : Qt::NoPen);
    p.setBrush(bg);
    // The inset of 1 leaves room for the outer half of the focus pen, which is 2 wide and would
    // otherwise be cut at the widget's edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
    // The icon before the text, the pair centred.
    const QFont font = Theme::text(this).labelLarge.font();
    const QFontMetrics fm(font);
    constexpr int kIcon = 18;
    constexpr int kGap = 8;
    // What is left for the text after 24 of side margin, the icon and the gap: 200 wide leaves
    // 150. On a very narrow button this goes negative, hence the limit to 0 below.
    const int room = width() - 24 - kIcon - kGap;
    const QString shown = fm.elidedText(text(), Qt::ElideRight, std::max(0, room));
    // Measured on the shortened text, so the pair is centred as drawn. At 200 wide, a text of 80
    // gives a total of 106 and a start at x 47.
    const int total = kIcon + kGap + fm.horizontalAdvance(shown);
    const double x = (width() - total) / 2.0;
    icons::paint(p, m_glyph, QRectF(x, (height() - kIcon) / 2.0, kIcon, kIcon), fg);
    p.setPen(fg);
    p.setFont(font);
    p.drawText(QRectF(x + kIcon + kGap, 0, total - kIcon - kGap + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
}

// --- UserSubscriptionCard -----------------------------------------------------------

UserSubscriptionCard::UserSubscriptionCard(SubscriptionCardHooks hooks, QWidget *parent)
    : QWidget(parent), m_hooks(std::move(hooks)), m_stack(new QStackedLayout(this))
{
    // Loading.
    auto *loading = new QWidget;
    loading->setFixedHeight(subcardsize::kLoadingHeight);
    auto *lc = new QVBoxLayout(loading);
    lc->addStretch(1);
    lc->addWidget(new CommonCircleLoading(loading), 0, Qt::AlignHCenter);
    m_loadingText = plainLabel(loading);
    lc->addWidget(m_loadingText, 0, Qt::AlignHCenter);
    lc->addStretch(1);

    // Error.
    auto *error = new QWidget;
    auto *ec = new QVBoxLayout(error);
    ec->addStretch(1);
    ec->addWidget(new ErrorMark(error), 0, Qt::AlignHCenter);
    m_errorText = plainLabel(error);
    auto *retry = new MaterialButton(QString(), MaterialButton::Kind::text, error);
    retry->setIconGlyph(IconGlyph::refresh);
    m_retry = retry;
    ec->addWidget(m_errorText, 0, Qt::AlignHCenter);
    ec->addWidget(retry, 0, Qt::AlignHCenter);
    ec->addStretch(1);
    // A retry passes false, so the switch to the loading page waits until the click event, sent by
    // a button on the page being left, has finished.
    connect(retry, &QAbstractButton::clicked, this, [this] { fetchData(false); });

    // Data.
    auto *data = new QWidget;
    auto *dc = new QVBoxLayout(data);
    dc->setContentsMargins(12, 12, 12, 12);
    dc->setSpacing(10);
    auto *top = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    auto *emailRow = new QHBoxLayout;
    // One line, cut with an ellipsis in the middle, so both the name and
    // the domain stay to be recognised; the whole address as a tooltip then.
    m_email = new TooltipText(QString(), Theme::text(this).titleMedium, data);
    m_email->setElideMode(Qt::ElideMiddle);
    m_email->setMinimumWidth(40);
    // With the Ignored policy a long address does not widen the card; the label takes the room
    // that is left, and the minimum of 40 keeps it from vanishing.
    m_email->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_eye = new EyeToggle(data);
    emailRow->setSpacing(8);
    emailRow->addWidget(new GlyphBadge(IconGlyph::person, 28, data));
    emailRow->addWidget(m_email, 1);
    emailRow->addWidget(m_eye);
    m_plan = plainLabel(data);
    auto *planRow = new QHBoxLayout;
    // The left margin set below is half the difference between the two badges, (28 - 20) / 2 = 4,
    // so their centres line up.
    planRow->setSpacing(8);
    // The verified mark sits under the person badge.
    planRow->setContentsMargins(4, 0, 0, 0);
    planRow->addWidget(new GlyphBadge(IconGlyph::verified, 20, data));
    planRow->addWidget(m_plan, 1);
    left->addLayout(emailRow);
    left->addLayout(planRow);
    auto *right = new QVBoxLayout;
    m_expiryCaption = plainLabel(data);
    m_expiry = plainLabel(data);
    m_expiry->setContentsMargins(8, 2, 8, 2);
    right->addLayout(withCaptionIcon(IconGlyph::event, m_expiryCaption, true));
    right->addWidget(m_expiry, 0, Qt::AlignRight);
    top->addLayout(left, 1);
    top->addLayout(right);
    dc->addLayout(top);
    auto *usedRow = new QHBoxLayout;
    m_usedCaption = plainLabel(data);
    m_traffic = plainLabel(data);
    usedRow->addLayout(withCaptionIcon(IconGlyph::dataUsage, m_usedCaption));
    usedRow->addStretch(1);
    usedRow->addWidget(m_traffic);
    dc->addLayout(usedRow);
    m_bar = new UsageBar(data);
    dc->addWidget(m_bar);
    m_reset = plainLabel(data);
    // A layout cannot be hidden, a widget can. Wrapping the row lets rebuild() hide the icon and
    // text together, and the data page then leaves no gap for them.
    m_resetRow = new QWidget(data);
    QHBoxLayout *resetRow = withCaptionIcon(IconGlyph::schedule, m_reset);
    resetRow->setContentsMargins(0, 0, 0, 0);
    resetRow->addStretch(1);
    m_resetRow->setLayout(resetRow);
    dc->addWidget(m_resetRow);
    m_action = new CardActionButton(data);
    dc->addWidget(m_action);
    connect(m_eye, &QAbstractButton::toggled, this, [this](bool on) {
        m_showEmail = on;
        rebuild();
    });
    connect(m_action, &QAbstractButton::clicked, this, [this] { pressAction(); });
    l10n::onLanguageChange(this, [this] { rebuild(); });
    // The tinted expiry and traffic texts are coloured in rebuild().
    connect(&Theme::instance(), &Theme::changed, this, [this] { rebuild(); });

    // setView() uses the View value as the page index, so the pages must be added in the order of
    // that enum: loading, error, data.
    m_stack->addWidget(loading);
    m_stack->addWidget(error);
    m_stack->addWidget(data);
    // Must come after the widgets above exist, because setView() runs rebuild(), which writes to
    // them. The load that follows may already switch to the data page before the constructor ends,
    // when both records are stored.
    setView(View::loading);
    loadDataIfNeeded();
    // A payment may have changed the subscription: load it again at once.
    paymentSuccessNotifierProvider.listen(this, [this](bool) { detachTask(refreshData()); });
}

// Puts a caption in a row, with its icon in front if the hooks ask for icons. atEnd adds a stretch
// first, which pushes the pair to the right edge. The new row has no parent, so the caller must
// put it into a layout or widget.
QHBoxLayout *UserSubscriptionCard::withCaptionIcon(IconGlyph glyph, QLabel *caption, bool atEnd) const
{
    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    if (atEnd) row->addStretch(1);
    if (m_hooks.captionIcons) {
        // The reset line is a note under the bar; the captions head their figures.
        const bool note = glyph == IconGlyph::schedule;
        row->addWidget(new GlyphLabel(glyph, note ? 14 : 16, [note](const color::ColorScheme &c) {
            return note ? c.onSurfaceVariant : c.primary;
        }), 0, Qt::AlignVCenter);
    }
    row->addWidget(caption);
    return row;
}

// Texts are rebuilt before the page is switched, so the new page does not appear with old content.
// The stored records must therefore be up to date before this is called.
void UserSubscriptionCard::setView(View view)
{
    m_view = view;
    rebuild();
    m_stack->setCurrentIndex(int(view));
}

// Reloads even when records are stored, and applies each view change at once instead of queueing
// it. Does nothing on a card that does not load its own data.
QCoro::Task<> UserSubscriptionCard::refreshData()
{
    if (!m_hooks.loadsItself) co_return;
    co_await fetchData(true);
}

// For an owner that has the records already. It works whatever loadsItself says, and leaves the
// user and subscription providers untouched.
void UserSubscriptionCard::showRecords(const UserInfo &user, const SubscribeInfo &subscribe)
{
    applyLoaded(user, subscribe);
}

// Uses the stored records if both are there; if either is missing, both are fetched again. When
// loadsItself is off, the card stays on the loading page until showRecords() is called.
QCoro::Task<> UserSubscriptionCard::loadDataIfNeeded()
{
    if (!m_hooks.loadsItself) co_return;
    const std::optional<UserInfo> user = userInfoProvider.read();
    const std::optional<SubscribeInfo> subscribe = subscribeInfoProvider.read();
    if (!user || !subscribe) {
        co_await fetchData(false);
        co_return;
    }
    applyLoaded(*user, *subscribe);
}

// The records are stored before setView(), whose rebuild() reads them.
void UserSubscriptionCard::applyLoaded(const UserInfo &user, const SubscribeInfo &subscribe)
{
    m_user = user;
    m_subscribe = subscribe;
    m_error.reset();
    setView(View::data);
    updateSubscriptionStatus();
}

// Shows loading, waits for the records, then shows data or the error. With immediate false each
// change is queued on the card, and queued calls to one object run in order, so loading still
// comes before the result even if the fetch ends at once. A failure leaves records from an earlier
// load in place.
QCoro::Task<> UserSubscriptionCard::fetchData(bool immediate)
{
    QPointer<UserSubscriptionCard> self(this);
    // A deferred change waits for the current event to end.
    auto later = [self, immediate](std::function<void(UserSubscriptionCard *)> fn) {
        if (immediate) {
            if (self) fn(self);
            return;
        }
        QMetaObject::invokeMethod(
            self, [self, fn] { if (self) fn(self); }, Qt::QueuedConnection);
    };
    later([](UserSubscriptionCard *c) {
        c->m_error.reset();
        c->setView(View::loading);
    });
    // Copied before the wait: the card may be destroyed during it, so from here on the code uses
    // locals and reaches the card only through self.
    const SubscriptionCardHooks hooks = m_hooks;
    const Result<AccountRecords> loaded = co_await loadAccountRecords(hooks);
    if (loaded.isError()) {
        // The message is kept in m_error, while the error page shows the general text set in
        // rebuild().
        const QString message = loaded.message;
        later([message](UserSubscriptionCard *c) {
            c->m_error = message;
            c->setView(View::error);
        });
        co_return;
    }
    const AccountRecords records = *loaded.data;
    later([records](UserSubscriptionCard *c) { c->applyLoaded(records.user, records.subscribe); });
}

// Publishes whether the subscription can be used. The call is queued, so listeners run after the
// load has finished, and it reads the record as it is then. Expiry is named before a missing plan:
// plan id 0 with an expired date gives planExpired, plan id 0 without expiry gives noPlan.
void UserSubscriptionCard::updateSubscriptionStatus()
{
    if (!m_subscribe) return;
    QPointer<UserSubscriptionCard> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (!self || !self->m_subscribe) return;
            const SubscribeInfo &info = *self->m_subscribe;
            const bool expired = info.isExpired();
            if (info.plan.id != 0 && !expired) {
                subscriptionStatusProvider.set(SubscriptionStatus::valid());
                return;
            }
            subscriptionStatusProvider.set(SubscriptionStatus::invalid(expired ? appLocalizations().planExpired()
                                                                               : appLocalizations().noPlan()));
        },
        Qt::QueuedConnection);
}

QString UserSubscriptionCard::shownEmail() const
{
    return m_email->shownText();
}

QString UserSubscriptionCard::emailText() const
{
    const QString email = m_user ? m_user->email : QString();
    return m_showEmail ? email : subcard::maskEmail(email);
}

// A missing record reads as no subscription. A record without a plan does so only if the hooks ask
// for it; otherwise its plan name is shown as it came.
QString UserSubscriptionCard::planText() const
{
    if (!m_subscribe) return appLocalizations().noSubscription();
    if (m_hooks.planlessNamedNoSubscription && !subcard::hasPlan(m_subscribe)) return appLocalizations().noSubscription();
    return m_subscribe->plan.name;
}

QString UserSubscriptionCard::expiryText() const
{
    const std::optional<qint64> at = m_subscribe ? m_subscribe->expiredAt : std::nullopt;
    // Only the date case goes on to read *at below, so expiryKind() must not answer date when
    // there is no time.
    switch (subcard::expiryKind(at, TimerSource::current().nowMs())) {
    case subcard::ExpiryKind::infinite: return appLocalizations().noExpired();
    case subcard::ExpiryKind::expired: return appLocalizations().expired();
    case subcard::ExpiryKind::date: break;
    }
    return subcard::expiryDate(*at);
}

QString UserSubscriptionCard::trafficText() const
{
    const qint64 used = m_subscribe ? m_subscribe->usedTraffic() : 0;
    const qint64 total = m_subscribe ? m_subscribe->transferEnable : 0;
    return subcard::trafficText(used, total);
}

// An empty string means there is nothing to show, and rebuild() then hides the row. The line needs
// both an expiry time and a reset day, and gives way when the plan is expired or about to expire.
QString UserSubscriptionCard::resetLine() const
{
    const qint64 now = TimerSource::current().nowMs();
    if (!m_subscribe || !m_subscribe->expiredAt || !m_subscribe->resetDay) return QString();
    if (subcard::isExpiringSoon(m_subscribe, now) || subcard::isExpiredForCard(m_subscribe, now)) return QString();
    return appLocalizations().trafficResetDate(QString::number(*m_subscribe->resetDay));
}

// Refills the three pages, not just the visible one. It also runs on the loading and error pages
// and on language or theme changes, so it must cope with no user and no subscription. The time is
// read here, so the days left are as fresh as the last call.
void UserSubscriptionCard::rebuild()
{
    const auto &c = Theme::colors(this);
    const qint64 now = TimerSource::current().nowMs();
    m_loadingText->setText(appLocalizations().loading());
    m_errorText->setText(appLocalizations().loadUserInfoFailed());
    m_retry->setText(appLocalizations().retry());
    m_retry->setAccessibleName(appLocalizations().retry());
    // What it does, and to what: checked while the address shows.
    m_eye->setAccessibleName(AppLocalizations::lookup(QStringLiteral("action_view")) + QLatin1Char(' ')
                             + appLocalizations().email());
    m_email->setText(emailText());
    m_plan->setText(planText());
    m_expiryCaption->setText(appLocalizations().expirationTime());
    m_expiry->setText(expiryText());
    const bool warn = subcard::isExpiringSoon(m_subscribe, now) || !(m_subscribe && m_subscribe->expiredAt);
    const QColor tint = warn ? c.error : c.primary;
    // The background needs the HexArgb form: the plain colour name drops the alpha, and the faint
    // tint would become solid and hide the text of the same colour.
    m_expiry->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 6px;")
                                .arg(tint.name(), fade(tint, 0.12).name(QColor::HexArgb)));
    m_usedCaption->setText(appLocalizations().alreadyTraffic());
    m_traffic->setText(trafficText());
    const double ratio = subcard::usageRatio(m_subscribe);
    // The limits themselves belong to the lower step: 0.95 gives the error colour, 0.9 and 0.8
    // give orange, 0.7 the primary colour. The traffic figure takes the same colour below.
    const QColor barColor = ratio > 0.9 ? c.error : ratio > 0.7 ? QColor(0xFFFB8C00) : c.primary;
    // The cast holds because the constructor puts a UsageBar into m_bar; another widget type there
    // would break it.
    static_cast<UsageBar *>(m_bar)->set(ratio, barColor);
    QPalette pal = m_traffic->palette();
    pal.setColor(QPalette::WindowText, barColor);
    m_traffic->setPalette(pal);
    const QString reset = resetLine();
    m_reset->setText(reset);
    m_resetRow->setVisible(!reset.isEmpty());

    const subcard::ActionButton button = subcard::actionButton(m_subscribe, now);
    QString label;
    switch (button.kind) {
    case subcard::ButtonKind::buyPlan: label = appLocalizations().buyPlan(); break;
    case subcard::ButtonKind::alreadyExpired: label = appLocalizations().alreadyExpired(); break;
    case subcard::ButtonKind::todayExpired: label = appLocalizations().todayExpired(); break;
    case subcard::ButtonKind::remainingDays:
        label = appLocalizations().remainingDaysPrefix(QString::number(button.days));
        break;
    case subcard::ButtonKind::buyReset: label = appLocalizations().buyResetPackage(); break;
    case subcard::ButtonKind::renewPlan: label = appLocalizations().renewPlan(); break;
    // The label stays empty here, and the button is hidden at the end.
    case subcard::ButtonKind::none: break;
    }
    // A cart to buy, a turn to renew, a refresh to top up the traffic.
    const IconGlyph glyph = button.kind == subcard::ButtonKind::buyPlan  ? IconGlyph::shoppingCart
                            : button.kind == subcard::ButtonKind::buyReset ? IconGlyph::refresh
                                                                           : IconGlyph::autorenew;
    m_action->setLook(label, button.error, glyph);
    m_action->setVisible(button.kind != subcard::ButtonKind::none);
}

void UserSubscriptionCard::pressAction()
{
    // Decided anew from the time of the press, so it can differ from the label if the card was
    // last rebuilt before the plan expired.
    const subcard::ActionButton button = subcard::actionButton(m_subscribe, TimerSource::current().nowMs());
    if (button.kind == subcard::ButtonKind::none) return;
    if (button.kind == subcard::ButtonKind::buyPlan) {
        m_hooks.toPlans();
        return;
    }
    // The other kinds, from days left to buying a reset, lead to the page of the current plan.
    // With plan id 0 there is no such page and the press does nothing.
    if (m_subscribe && m_subscribe->plan.id != 0) navigateToPlanDetail(m_subscribe->plan.id);
}

// Covers the window with a waiting dialog, fetches the plan within a time limit, closes the
// dialog, then opens the plan page or reports the error.
QCoro::Task<> UserSubscriptionCard::navigateToPlanDetail(qint64 planId)
{
    QPointer<UserSubscriptionCard> self(this);
    auto *box = new QWidget;
    auto *bc = new QVBoxLayout(box);
    bc->addWidget(new CommonCircleLoading(box), 0, Qt::AlignHCenter);
    auto *text = plainLabel(box);
    text->setText(appLocalizations().gettingPlanInfo());
    bc->addWidget(text, 0, Qt::AlignHCenter);
    // The dialog may be destroyed during the wait by something else, such as its window closing;
    // the pointer then turns null and the closing step is skipped.
    QPointer<QWidget> dialog(box);
    DialogOptions options;
    options.dismissible = false;
    showCommonDialog(this, box, options);

    // Fetched before the wait and captured by value, so the timeout handler does not touch the
    // card, which may be gone by then.
    const QString timeoutText = m_hooks.planDetailTimeoutText();
    std::function<Result<QJsonObject>()> onTimeout = [timeoutText] { return Result<QJsonObject>::error(timeoutText); };
    QCoro::Task<Result<QJsonObject>> fetch = m_hooks.fetchPlanDetail(planId);
    const Result<QJsonObject> detail =
        co_await withTimeout<Result<QJsonObject>>(std::move(fetch), subcardsize::kPlanDetailLimitMs, onTimeout);
    // The dialog cannot be dismissed: it closes whether or not the card is
    // still shown, or it would cover the window for good.
    if (dialog) OverlayRoute::closeFrom(dialog);
    // Comes after the dialog is closed, which must happen in either case, and before any use of
    // the card's members below.
    if (!self) co_return;
    // Checked before the test for being in view, so a failure is reported even if the user has
    // moved to another page.
    if (detail.isError()) {
        m_hooks.showError(this, appLocalizations().gettingPlanInfoFailed() + QStringLiteral(": ")
                                    + m_hooks.planDetailFailureText(detail.message));
        co_return;
    }
    // The user went elsewhere while it came: the page opens nowhere.
    if (!pagenav::isInView(this)) co_return;
    // Worked out after the wait, from the record and time of this moment, since a refresh may have
    // replaced the subscription in between.
    const bool reset = subcard::isResetWanted(m_subscribe, TimerSource::current().nowMs());
    m_hooks.openPlanDetail(this, *detail.data, reset);
}
