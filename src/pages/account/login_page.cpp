/*
 * Builds the sign-in form and ties it to a SignInFlow, which holds the state. Input travels one
 * way: clicks, Enter and ticked boxes go to the flow, and its `changed` signal makes the page
 * redraw itself from that state. Texts, colours and state are applied by separate methods;
 * changing language, theme or layout runs all three, as some texts depend on the state as well.
 * The flow is started only after the widgets are built, connected and filled once.
 */
#include "pages/account/login_page.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "common/color/contrast.h"
#include "common/color_ext.h"
#include "common/panel/config_service.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_notifier.h"
#include "manager/status_manager.h"
#include "pages/account/auth_layout.h"
#include "pages/account/form_parts.h"
#include "pages/account/login_controls.h"
#include "pages/page_routes.h"
#include "widgets/buttons.h"
#include "widgets/first_frame.h"
#include "widgets/form_field.h"
#include "widgets/theme.h"

namespace {
// The rounded box of the retry countdown, in the primary colour at 90 %.
class RetryCountdownBadge : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = Theme::colors(this).primary;
        // restyle() works out the badge's text colour for a box at this same 0.9, so the two must
        // change together. The theme is read at each paint, which is why an update() is enough
        // after a theme change.
        fill.setAlphaF(0.9f);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()), 12, 12);
    }
};

// The kind comes from the configuration service, not from the flow's state. Anything but the two
// kinds tested here gets the plain outline.
IconGlyph errorIcon()
{
    const auto kind = configService().lastErrorType();
    if (kind == configtext::configError) return IconGlyph::settings;
    if (kind == configtext::apiHostError) return IconGlyph::cloudOff;
    return IconGlyph::errorOutline;
}
} // namespace

// The flow is created ahead of the widgets because the connections and the first render() below
// already need it.
LoginPage::LoginPage(QWidget *parent) : QWidget(parent), m_flow(new SignInFlow(this))
{
    m_frame = new AuthLayout(IconGlyph::shield, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_frame);

    m_controls = new LoginControls;
    m_frame->setTopLeft(m_controls);

    m_refreshArea = new QWidget;
    auto *refreshRow = new QHBoxLayout(m_refreshArea);
    refreshRow->setContentsMargins(0, 0, 0, 0);
    refreshRow->setSpacing(8);
    // The countdown badge: a small spinner and the seconds left.
    m_countdownBox = new RetryCountdownBadge;
    auto *badgeRow = new QHBoxLayout(m_countdownBox);
    badgeRow->setContentsMargins(10, 6, 12, 6);
    badgeRow->setSpacing(6);
    // No member keeps this spinner. Adding it to the row makes it a child of the badge, and
    // restyle() finds it there through findChildren.
    auto *badgeSpinner = new Spinner(14);
    m_countdown = formparts::plainLabel();
    m_countdown->setWordWrap(false);
    badgeRow->addWidget(badgeSpinner, 0, Qt::AlignVCenter);
    badgeRow->addWidget(m_countdown);
    m_refresh = new CornerButton(IconGlyph::refresh);
    // In the refresh icon's place while a check runs.
    m_refreshSpinner = new Spinner(18, m_refresh);
    // Placed by hand: the spinner is a child of the button and stands in no layout.
    m_refreshSpinner->move(13, 12);
    refreshRow->addWidget(m_countdownBox, 0, Qt::AlignVCenter);
    refreshRow->addWidget(m_refresh);
    m_frame->setTopRight(m_refreshArea);

    // Fields are added e-mail first, then password; retranslate() passes its text pairs in that
    // same order.
    m_form = std::make_unique<formparts::AuthForm>(m_frame);
    m_form->addHeading(false, {8, 6}, {24, 12});
    m_banner = m_form->addBanner({16, 16});
    m_email = m_form->addField(IconGlyph::email, {16, 14});
    m_email->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    m_password = m_form->addField(IconGlyph::lock, {12, 12});
    m_password->setSecret(true, appLocalizations().showPassword());

    auto *options = new QHBoxLayout;
    m_remember = new QCheckBox;
    m_autoLogin = new QCheckBox;
    options->addWidget(m_remember, 1);
    options->addWidget(m_autoLogin, 1);
    m_form->addLayout(options);
    m_loginButton = m_form->addSubmit(IconGlyph::login, {24, 12});
    m_form->addSpacing(6);
    // Built without text, like the other links and boxes here; retranslate() supplies it before
    // the constructor ends.
    m_toRegister = new MaterialButton(QString(), MaterialButton::Kind::text);
    m_toRegister->setIconGlyph(IconGlyph::personAdd);
    m_toReset = new MaterialButton(QString(), MaterialButton::Kind::text);
    m_toReset->setIconGlyph(IconGlyph::help);
    m_form->addLinks({m_toRegister, m_toReset});

    // The checks take a function instead of a finished string, so the message can follow a later
    // change of language.
    m_email->setCheck(formparts::requiredText([] { return appLocalizations().pleaseInputEmail(); }));
    m_password->setCheck(formparts::requiredText([] { return appLocalizations().pleaseInputPassword(); }));

    // The e-mail field's Enter moves on; the password's signs in.
    connect(m_email, &FormField::submitted, this, [this] { m_password->setFocus(Qt::TabFocusReason); });
    connect(m_password, &FormField::submitted, this, &LoginPage::submit);
    connect(m_loginButton, &QAbstractButton::clicked, this, &LoginPage::submit);
    // The flow learns of both boxes as they are toggled, so submit() needs to pass only the e-mail
    // and password.
    connect(m_remember, &QCheckBox::toggled, m_flow, &SignInFlow::setRememberSelected);
    connect(m_autoLogin, &QCheckBox::toggled, m_flow, &SignInFlow::setAutoLoginSelected);
    connect(m_refresh, &QAbstractButton::clicked, m_flow, &SignInFlow::refresh);
    connect(m_banner, &ErrorBanner::actionTriggered, m_flow, &SignInFlow::retryAutoLogin);
    connect(m_toRegister, &QAbstractButton::clicked, this, [this] { pageroutes::open(this, QStringLiteral("/register")); });
    connect(m_toReset, &QAbstractButton::clicked, this,
            [this] { pageroutes::open(this, QStringLiteral("/reset_password")); });

    connect(m_flow, &SignInFlow::changed, this, &LoginPage::render);
    connect(m_flow, &SignInFlow::formFilled, this, [this](const QString &email, const QString &password) {
        m_email->setText(email);
        m_password->setText(password);
    });
    connect(m_flow, &SignInFlow::notice, this, [this](const QString &text) { StatusManager::showNotifier(this, text); });
    connect(m_flow, &SignInFlow::signedIn, this, [this] { pageroutes::enterHome(this, true); });
    connect(m_frame, &AuthLayout::layoutChanged, this, [this] { retranslate(); });
    connect(l10n::LocaleNotifier::instance(), &l10n::LocaleNotifier::localeChanged, this, &LoginPage::retranslate);
    connect(&Theme::instance(), &Theme::changed, this, &LoginPage::retranslate);

    // Puts the password's eye button between its field and the check boxes.
    formparts::chainTabOrder({m_email->edit(), m_password->edit(), m_password->eyeButton(), m_remember, m_autoLogin,
                 m_loginButton, m_toRegister, m_toReset});
    retranslate();
    restyle();
    render();
    // The token, the remembered account and the remote configuration are
    // read once the page is on screen: the first start's frame waits for none.
    whenFirstFrameShown(this, [flow = m_flow] { flow->start(); });
}

void LoginPage::submit()
{
    const SignInState &s = m_flow->state();
    // Enter in the password field arrives here without passing through the button, so a busy
    // button alone would not stop a second sign-in.
    if (s.isAutoLoggingIn || s.isLoading) return;
    // Both checks run before either result is tested. Joined with && in one condition, a failing
    // e-mail would leave the password unchecked.
    const bool emailOk = m_email->validate();
    const bool passwordOk = m_password->validate();
    if (!emailOk || !passwordOk) return;
    m_flow->login(m_email->text(), m_password->text());
}

void LoginPage::retranslate()
{
    m_form->retranslate(appLocalizations().login(), appLocalizations().welcomeBackPleaseLoginYourAccount(),
                        {{appLocalizations().email(), appLocalizations().pleaseInputYourEmail()},
                         {appLocalizations().password(), appLocalizations().pleaseInputPassword()}});
    m_password->eyeButton()->setAccessibleName(appLocalizations().showPassword());
    m_remember->setText(appLocalizations().rememberMe());
    m_autoLogin->setText(appLocalizations().autoLogin());
    m_loginButton->setText(appLocalizations().login());
    m_loginButton->setAccessibleName(appLocalizations().login());
    m_toRegister->setText(appLocalizations().registerAccount());
    m_toReset->setText(appLocalizations().forgotPassword());
    m_refresh->setAccessibleName(appLocalizations().tryAgainGetConfig());
    // render() sets texts of its own, such as the retry action, the loading label and the tooltip,
    // so it has to run again in the new language.
    render();
    restyle();
}

// Colours are copied into the widgets here, so this must run again whenever the theme changes.
void LoginPage::restyle()
{
    const auto &theme = Theme::of(this);
    m_countdown->setFont(theme.text.labelMedium.font());
    // White on the primary colour; where that is light (a dark theme) the
    // same hue at a tone that reads on it: 4.5:1 for text, 3:1 for a glyph
    // or spinner (white was turned black at a contrast of 4.4 in light).
    const auto inkOn = [&theme](double alpha, double ratio) {
        // A translucent fill has no contrast of its own, so it is first blended over the surface
        // colour. At alpha 0.9 a channel of 100 over a surface of 250 gives 0.9 × 100 + 0.1 × 250
        // = 115, and the ink is chosen against that.
        QColor box = theme.colors.primary;
        box.setAlphaF(float(alpha));
        return color::readableOn(Qt::white, colorext::over(box, theme.colors.surface), ratio);
    };
    const QColor badgeInk = inkOn(0.9, 4.5);
    // Starts from the label's own palette so that only the text colour changes.
    QPalette ink = m_countdown->palette();
    ink.setColor(QPalette::WindowText, badgeInk);
    m_countdown->setPalette(ink);
    for (Spinner *spinner : m_countdownBox->findChildren<Spinner *>()) spinner->setColor(badgeInk);
    m_countdownBox->update();
    QColor refreshBg = theme.colors.primary;
    // The same 0.8 goes into inkOn() below; a different value there would measure contrast against
    // a box that isn't drawn.
    refreshBg.setAlphaF(0.8f);
    m_refresh->setBox(refreshBg);
    m_refresh->setInk(inkOn(0.8, 3.0));
    m_refreshSpinner->setColor(inkOn(0.8, 3.0));
}

// Redraws everything from the flow's current state and keeps nothing from the last call, so it may
// be called at any time, also when nothing has changed.
void LoginPage::render()
{
    const SignInState &s = m_flow->state();
    m_banner->setMessage(s.errorMsg, errorIcon());
    m_banner->setAction(s.autoLoginRetryOffered ? appLocalizations().retry() : QString());
    // Only automatic sign-in locks the fields. During an ordinary one they stay editable, and
    // submit() turns further attempts away.
    m_email->setEnabled(!s.isAutoLoggingIn);
    m_password->setEnabled(!s.isAutoLoggingIn);
    {
        // setChecked() emits toggled, which would send the value straight back to the flow in the
        // middle of drawing. The inner braces end the blocking at once, so the user's own clicks
        // still get through.
        const QSignalBlocker a(m_remember), b(m_autoLogin);
        m_remember->setChecked(s.rememberSelected);
        m_autoLogin->setChecked(s.autoLoginSelected);
    }
    // Signing in takes precedence over loading: with both under way the button is busy without the
    // loading label. A new check while a configuration is already ready leaves the button usable.
    if (s.isLoading || s.isAutoLoggingIn)
        m_loginButton->setBusy(true);
    else if (s.isLoadingConfig && !s.configReady)
        m_loginButton->setBusy(true, appLocalizations().loadingConfig());
    else
        m_loginButton->setBusy(false);

    m_refreshArea->setVisible(s.showConfigRetry);
    // The countdown is tested before it is dereferenced below. A countdown that holds 0 still
    // counts as present, so the badge stays for it.
    const bool counting = s.isAutoRetrying && s.countdown;
    m_countdownBox->setVisible(counting);
    if (counting)
        m_countdown->setText(QStringLiteral("%1秒后重试 (%2/%3)").arg(*s.countdown).arg(s.retryCount).arg(account::kMaxRetries));
    // A running check disables the button, but a countdown does not: a click then retries at once,
    // as the tooltip says.
    m_refresh->setEnabled(!s.isLoadingConfig);
    m_refreshSpinner->setVisible(s.isLoadingConfig);
    m_refresh->setGlyphShown(!s.isLoadingConfig);
    m_refresh->setToolTip(s.isAutoRetrying ? QStringLiteral("取消自动重试并立即手动重试") : appLocalizations().tryAgainGetConfig());
    m_controls->setConfigReady(s.configReady);
    // The area's size depends on whether the badge is visible and on its text, 10 seconds being
    // wider than 9. It is therefore measured after both are set, and only then handed to the frame
    // again.
    m_refreshArea->adjustSize();
    m_frame->setTopRight(m_refreshArea);
}

// Left to Qt, the flow would be deleted as a child in the QWidget destructor, after m_form and the
// other members are gone. Deleting it here also takes it off the page's child list, so it isn't
// deleted twice.
LoginPage::~LoginPage()
{
    // The flow goes first: nothing it says may reach a page half torn down.
    delete m_flow;
}

void LoginPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
}
