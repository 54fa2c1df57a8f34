/*
 * Shows one switch on a card and turns a flip of it into a guarded change of the campus network
 * mode. A flip starts switchTo, which asks first when switching on, builds the enable or disable
 * action, runs it through the safeRun hook and, on success, hands a text to showDone. The hooks
 * come from one process-wide slot, or from the defaults here while that slot is empty. In the
 * other direction, provider listeners set the switch from campusmode::isOn(), so it follows
 * settings changed elsewhere too.
 */
#include "views/dashboard/campus_network_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "common/constants.h"
#include "common/num_ext.h"
#include "common/timer_source.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_notifier.h"
#include "providers/config.h"
#include "state.h"
#include "controller.h"
#include "widgets/buttons.h"
#include "widgets/cards.h"
#include "widgets/icons.h"
#include "widgets/list_item.h"
#include "widgets/message_dialog.h"
#include "widgets/overlay.h"
#include "widgets/theme.h"

namespace {

// One slot for the whole process, shared by all cards. An empty optional stands for the defaults,
// so clearing the slot brings them back.
std::optional<CampusNetworkCard::Hooks> &campusCardHooks()
{
    static std::optional<CampusNetworkCard::Hooks> hooks;
    return hooks;
}

// A check mark in the primary colour.
class CampusCheckMark : public QWidget {
public:
    using QWidget::QWidget;
    QSize sizeHint() const override { return {40, 40}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        icons::paint(p, IconGlyph::check, QRectF(rect()), Theme::colors(this).primary);
    }
};

// With a controller, its guard runs the action under the mode's name as title. Without one the
// action still runs, but a failure then comes back as plain false and nothing is shown from here.
QCoro::Task<bool> campusSafeRun(std::function<QCoro::Task<Result<Unit>>()> action)
{
    AppController *c = appControllerOrNull();
    if (c) {
        const bool ok = co_await c->safeRun(action, true, true, appLocalizations().campusNetworkMode());
        co_return ok;
    }
    const Result<Unit> r = co_await action();
    co_return r.isSuccess();
}

CampusNetworkCard::Hooks defaultCampusHooks()
{
    CampusNetworkCard::Hooks h;
    h.confirm = confirmCampusMode;
    h.safeRun = campusSafeRun;
    h.showDone = showCampusDoneDialog;
    return h;
}

} // namespace

QCoro::Task<std::optional<bool>> confirmCampusMode(QWidget *card)
{
    // The card can be destroyed while the dialog is open. The guarded pointer then turns the
    // answer into none, so the caller does not act for a card that is gone.
    QPointer<QWidget> context(card);
    // The note in red bold: it changes the DNS settings.
    QLabel *note = messageLabel(appLocalizations().campusNetworkNote(), card);
    QFont f = note->font();
    f.setBold(true);
    note->setFont(f);
    QPalette pal = note->palette();
    pal.setColor(QPalette::WindowText, Theme::colors(card).error);
    note->setPalette(pal);
    auto *cancel = new MaterialButton(appLocalizations().cancel());
    auto *confirm = new MaterialButton(appLocalizations().confirm());
    auto *dialog = new CommonDialog(appLocalizations().campusNetworkMode(), note, {cancel, confirm});
    // Each button closes the dialog's route with its own bool, and resultAs reads that value back
    // after the wait.
    QObject::connect(cancel, &QAbstractButton::clicked, dialog, [dialog] { OverlayRoute::closeFrom(dialog, false); });
    QObject::connect(confirm, &QAbstractButton::clicked, dialog, [dialog] { OverlayRoute::closeFrom(dialog, true); });
    const RouteResult result = showCommonDialog(card, dialog);
    const std::optional<bool> answer = co_await resultAs<bool>(result);
    if (!context) co_return std::nullopt;
    co_return answer;
}

void showCampusDoneDialog(QWidget *context, const QString &text)
{
    auto *box = new QWidget;
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(16);
    col->addWidget(new CampusCheckMark, 0, Qt::AlignHCenter);
    QLabel *label = messageLabel(text, context);
    label->setAlignment(Qt::AlignCenter);
    col->addWidget(label);
    DialogOptions options;
    // There are no buttons and dismissal is off, so the timer below is what ends this dialog.
    options.dismissible = false;
    auto *dialog = new CommonDialog(QString(), box, {});
    showCommonDialog(context, dialog, options);
    // The timer has no owner that would cancel it, so it may fire after the dialog has gone. The
    // guarded pointer makes that late call do nothing.
    QPointer<QWidget> shown(dialog);
    TimerSource::current().singleShot(campuscard::kDoneDialogMs, nullptr, [shown] {
        if (shown) OverlayRoute::closeFrom(shown);
    });
}

void CampusNetworkCard::setHooks(std::optional<Hooks> hooks)
{
    campusCardHooks() = std::move(hooks);
}

CampusNetworkCard::CampusNetworkCard(QWidget *parent) : QWidget(parent)
{
    auto *body = new QWidget;
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(16, 0, 12, 8);
    m_switch = new ListSwitch(campusmode::isOn(), body);
    m_switch->setAccessibleName(appLocalizations().campusNetworkMode());
    row->addStretch(1);
    row->addWidget(m_switch);
    CommonCardOptions o;
    o.info = Info{appLocalizations().campusNetworkMode(), IconGlyph::school};
    auto *card = new CommonCard(body, o, this);
    card->setFocusPolicy(Qt::NoFocus);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(card);
    // The scaled height is rounded before the cast, since the cast alone would cut it: 79.6
    // becomes 80, not 79.
    setFixedHeight(int(std::round(ap(getWidgetHeightBase(1)))));
    connect(m_switch, &ListSwitch::toggled, this, [this](bool on) { switchTo(on); });
    // Whether the mode is on depends on two settings, the hosts table and the DNS override, so
    // both providers get a listener and each one reads the combined state again.
    auto refresh = [this] { m_switch->setValue(campusmode::isOn()); };
    patchClashConfigProvider.select(this, [](const ClashConfig &c) { return c.dns.useHosts; }, [refresh](bool) { refresh(); });
    overrideDnsProvider.listen(this, [refresh](bool) { refresh(); });
    l10n::onLanguageChange(this, [this, card] {
        card->setInfoTitle(appLocalizations().campusNetworkMode());
        m_switch->setAccessibleName(appLocalizations().campusNetworkMode());
    });
}

QCoro::Task<> CampusNetworkCard::switchTo(bool on)
{
    QPointer<CampusNetworkCard> self(this);
    // The hooks are copied before the first wait, so replacing them during the dialog does not
    // change a run already under way.
    Hooks hooks = campusCardHooks().value_or(defaultCampusHooks());
    // Given mode hooks win, then those of the controller; with neither, default-constructed hooks
    // are passed on.
    campusmode::Hooks mode = hooks.mode ? *hooks.mode : campusmode::Hooks();
    if (!hooks.mode && globalState().hasAppController()) mode = campusmode::fromController(*globalState().appController());
    if (on) {
        const std::optional<bool> confirmed = co_await hooks.confirm(this);
        if (!self) co_return;
        // None and false both differ from true, so dismissing the dialog counts as cancelling.
        if (confirmed != true) co_return;
    }
    // Each closure holds its own copy of the mode hooks, and nothing runs until safeRun calls it.
    std::function<QCoro::Task<Result<Unit>>()> action;
    if (on)
        action = [mode] { return campusmode::enable(mode); };
    else
        action = [mode] { return campusmode::disable(mode); };
    const bool done = co_await hooks.safeRun(action);
    // A failed action ends here without the closing dialog.
    if (!self || !done) co_return;
    const QString text = on ? appLocalizations().campusNetworkEnabled() : appLocalizations().campusNetworkDisabled();
    if (hooks.showDone) hooks.showDone(this, text);
}
