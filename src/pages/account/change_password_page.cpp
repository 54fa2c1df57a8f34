/*
 * Builds a scrolled form of three masked fields and one button, fills it with texts in the current
 * language, and runs the password change against the panel. The constructor lays out and wires the
 * widgets; retranslate() sets the form's texts and colours, and runs again on a language or theme
 * change. submit() is a coroutine: it validates the fields, locks the form with m_busy, awaits the
 * panel and then the sign-out, and after each wait checks that the page still exists.
 */
#include "pages/account/change_password_page.h"

#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "common/account/account_rules.h"
#include "common/panel/api_service.h"
#include "controller.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_notifier.h"
#include "manager/status_manager.h"
#include "pages/account/auth_layout.h"
#include "pages/account/form_parts.h"
#include "pages/page_routes.h"
#include "state.h"
#include "widgets/buttons.h"
#include "widgets/form_field.h"
#include "widgets/page_stack.h"
#include "widgets/scaffold.h"
#include "widgets/theme.h"
#include "widgets/theme_follow.h"
#include "widgets/scroll_behavior.h"

namespace {
// The boxes of the fields and of the button move to a new look over this.
constexpr int kChangeMs = 200;

// The header's round badge: the lock-reset icon on a tint of the primary colour.
class PasswordBadge : public QWidget {
public:
    PasswordBadge() { setFixedSize(80, 80); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const auto &c = Theme::colors(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(c.primaryContainer);
        p.drawEllipse(QRectF(rect()));
        // Inset by 20 on each side, so the 80 pixel badge holds a 40 pixel glyph.
        icons::paint(p, IconGlyph::lockReset, QRectF(rect()).adjusted(20, 20, -20, -20), c.onPrimaryContainer);
    }
};

// The account rules answer with a text key, not a message. This turns the key into the text of the
// current language and passes a missing key on as "no error".
std::optional<QString> looked(const std::optional<QString> &key)
{
    if (!key) return std::nullopt;
    return AppLocalizations::lookup(*key);
}
} // namespace

ChangePasswordPage::ChangePasswordPage(QWidget *parent) : QWidget(parent)
{
    auto *body = new QWidget;
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(0);
    col->addWidget(new PasswordBadge, 0, Qt::AlignHCenter);
    col->addSpacing(16);
    m_heading = formparts::plainLabel();
    m_heading->setAlignment(Qt::AlignCenter);
    m_lead = formparts::plainLabel();
    m_lead->setAlignment(Qt::AlignCenter);
    col->addWidget(m_heading);
    col->addSpacing(8);
    col->addWidget(m_lead);
    col->addSpacing(24);
    m_current = new FormField(IconGlyph::lockClock, QString(), QStringLiteral(" "));
    m_new = new FormField(IconGlyph::lock, QString(), QStringLiteral(" "));
    m_repeat = new FormField(IconGlyph::lockPerson, QString(), QStringLiteral(" "));
    for (FormField *f : {m_current, m_new, m_repeat}) {
        f->setSecret(true, appLocalizations().showPassword());
        f->setAnimatedBox(kChangeMs);
        col->addWidget(f);
        col->addSpacing(16);
    }
    col->addSpacing(8);
    m_submit = new FormButton(QString(), IconGlyph::lockReset);
    m_submit->setGradient(true);
    m_submit->setLeadingIcon(true);
    m_submit->setAnimatedBox(kChangeMs);
    col->addWidget(m_submit);
    col->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scrollsWithKeyboard(scroll);
    scroll->setWidget(body);
    auto *holder = new QWidget;
    auto *hl = new QHBoxLayout(holder);
    hl->setContentsMargins(0, 0, 0, 0);
    // The scroll area resizes the body to its viewport, but not beyond this: in a viewport 800
    // wide the form stays 520.
    body->setMaximumWidth(520);
    hl->addWidget(scroll);

    CommonScaffold::Config config;
    config.title = l10n::textOf(&AppLocalizations::changePassword);
    m_scaffold = new CommonScaffold(holder, config, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scaffold);

    // Refuses only an empty text; whether the password is the right one is for the panel to say in
    // submit().
    m_current->setCheck([](const QString &text) -> std::optional<QString> {
        if (text.isEmpty()) return appLocalizations().pleaseInputCurrentPassword();
        return std::nullopt;
    });
    m_new->setCheck([](const QString &text) { return looked(account::checkNewPassword(text)); });
    // Reads the new password when the check runs, so the repeat is compared with what stands in
    // the other field at that moment.
    m_repeat->setCheck(
        [this](const QString &text) { return looked(account::checkRepeatedPassword(text, m_new->text())); });

    // Submitting a field leads to the next one; the last field sends the form by the same path as
    // the button.
    connect(m_current, &FormField::submitted, this, [this] { m_new->setFocus(Qt::TabFocusReason); });
    connect(m_new, &FormField::submitted, this, [this] { m_repeat->setFocus(Qt::TabFocusReason); });
    connect(m_repeat, &FormField::submitted, this, [this] { submit(); });
    connect(m_submit, &QAbstractButton::clicked, this, [this] { submit(); });
    connect(l10n::LocaleNotifier::instance(), &l10n::LocaleNotifier::localeChanged, this,
            &ChangePasswordPage::retranslate);
    // The form's texts take their colours as they are set.
    connect(&Theme::instance(), &Theme::changed, this, &ChangePasswordPage::retranslate);
    formparts::chainTabOrder({m_current->edit(), m_current->eyeButton(), m_new->edit(), m_new->eyeButton(), m_repeat->edit(),
                 m_repeat->eyeButton(), m_submit});
    // The labels, fields and button were made without their texts. This first call fills them and
    // uses each of them, so it must come after all are created.
    retranslate();
}

void ChangePasswordPage::retranslate()
{
    m_heading->setText(appLocalizations().changePassword());
    m_lead->setText(appLocalizations().pleaseInputCurrentAndNewPassword());
    // The three lists run in parallel: position 2 is the repeat field, its caption and its hint. A
    // new field needs an entry in each.
    const QList<FormField *> fields{m_current, m_new, m_repeat};
    const QStringList captions{appLocalizations().currentPassword(), appLocalizations().newPassword(), appLocalizations().confirmNewPassword()};
    const QStringList hints{appLocalizations().pleaseInputCurrentPassword(), appLocalizations().pleaseInputNewPassword(),
                            appLocalizations().inputNewPasswordAgain()};
    for (int i = 0; i < fields.size(); ++i) {
        fields.at(i)->setInnerLabel(captions.at(i));
        fields.at(i)->setAccessibleLabel(captions.at(i));
        fields.at(i)->setHint(hints.at(i));
        fields.at(i)->eyeButton()->setAccessibleName(appLocalizations().showPassword());
    }
    m_submit->setText(appLocalizations().confirmModify());
    m_submit->setAccessibleName(appLocalizations().confirmModify());
    const auto &theme = Theme::of(this);
    formparts::paint(m_heading, theme.text.headlineSmall, theme.colors.onSurface, true);
    formparts::paint(m_lead, theme.text.bodyMedium, theme.colors.onSurfaceVariant);
}

QCoro::Task<> ChangePasswordPage::submit()
{
    // The last field can submit as well as the button, so the button's busy look alone would not
    // stop a second request.
    if (m_busy) co_return;
    bool valid = m_current->validate();
    // validate() stands before the && so that it runs even when an earlier field failed: with an
    // empty current password and a repeat that differs, both fields are checked in one go.
    valid = m_new->validate() && valid;
    valid = m_repeat->validate() && valid;
    if (!valid) co_return;
    // Taken before the first wait: the page may be destroyed while the coroutine is suspended, and
    // this pointer then reads null.
    QPointer<ChangePasswordPage> self(this);
    m_busy = true;
    m_submit->setBusy(true);
    const Result<bool> changed = co_await apiService().changePassword(m_current->text(), m_new->text());
    if (!self) co_return;
    // A refusal leaves the fields as typed and unlocks the form for another try.
    if (changed.isError()) {
        StatusManager::showNotifier(this, changed.message);
        m_busy = false;
        m_submit->setBusy(false);
        co_return;
    }
    // The notice goes to the window: the page is about to go.
    QWidget *window = PageStack::of(this) ? static_cast<QWidget *>(PageStack::of(this)) : this;
    StatusManager::showNotifier(window, appLocalizations().changePasswordSuccess());
    // Awaited, so the route below opens after the sign-out has finished. Without a controller the
    // step is skipped.
    if (globalState().hasAppController())
        co_await globalState().appController()->signOut(AppController::SignOutReason::passwordChanged);
    // The sign-out may have taken the page away; its members must not be touched then.
    if (!self) co_return;
    m_busy = false;
    m_submit->setBusy(false);
    pageroutes::open(this, QStringLiteral("/"));
}
