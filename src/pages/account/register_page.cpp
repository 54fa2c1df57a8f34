/*
 * Builds the registration form and runs its requests as coroutines on the widget itself. The
 * constructor lays out the fields, shows the loading state and starts two independent tasks: one
 * fetches the panel's settings, the other looks for an invite code on the clipboard. The settings
 * decide which fields are required and whether a domain is picked from a list. Typing or picking a
 * domain rebuilds m_composed, the one address that both the code request and the registration
 * send. m_busy keeps those two requests from overlapping, and after each wait the code checks that
 * the page still exists before touching a member.
 */
#include "pages/account/register_page.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QVBoxLayout>

#include "common/account/account_rules.h"
#include "common/account/remembered.h"
#include "common/common_print.h"
#include "common/panel/api_service.h"
#include "common/timer_source.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_notifier.h"
#include "manager/status_manager.h"
#include "pages/account/auth_layout.h"
#include "pages/account/form_parts.h"
#include "pages/page_routes.h"
#include "widgets/buttons.h"
#include "widgets/form_field.h"
#include "widgets/outlined_combo_box.h"
#include "widgets/theme.h"
#include "widgets/theme_follow.h"

namespace {
// The code filled in from the clipboard is told briefly.
constexpr qint64 kInviteFilledNoticeMs = 2000;
// The domain drop-down is as wide as its longest domain up to this many
// characters: "@protonmail.com" and the like fit whole.
constexpr int kSuffixBoxChars = 14;

// The domain drop-down: a long domain must not squeeze the typed address
// out of the field, so the box stops growing at a common domain's width and
// ends a longer one in "…"; its list shows each whole.
class SuffixBox : public QComboBox {
public:
    // Lets the base hints follow the longest item; capped() then sets the upper limit.
    SuffixBox() { setSizeAdjustPolicy(QComboBox::AdjustToContents); }
    QSize sizeHint() const override { return capped(QComboBox::sizeHint()); }
    // The minimum is capped as well, or a long domain would still force its full width on the
    // layout.
    QSize minimumSizeHint() const override { return capped(QComboBox::minimumSizeHint()); }
    void showPopup() override { openChoices(this); }

protected:
    // Goes through the same steps as the stock combo box, so that the label's text can be changed
    // between drawing the frame and drawing the label.
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter painter(this);
        painter.setPen(palette().color(QPalette::Text));
        QStyleOptionComboBox opt;
        initStyleOption(&opt);
        painter.drawComplexControl(QStyle::CC_ComboBox, opt);
        // Without a selection the placeholder takes the label's place in the placeholder colour.
        // This comes before the shortening below, so a long placeholder is cut to fit too.
        if (currentIndex() < 0 && !placeholderText().isEmpty()) {
            opt.palette.setBrush(QPalette::ButtonText, opt.palette.placeholderText());
            opt.currentText = placeholderText();
        }
        // The edit field's rectangle leaves out the arrow, so the text is measured against the
        // room it really has.
        const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
        // The label is drawn 1 px in from the field's left.
        opt.currentText = fontMetrics().elidedText(opt.currentText, Qt::ElideRight, field.width() - 1);
        // Only this paint's option holds the shortened text. The items keep the whole domain.
        painter.drawControl(QStyle::CE_ComboBoxLabel, opt);
    }

private:
    // Keeps the height and takes the smaller of two widths: the hint's own, and what the style
    // needs around 14 letters "x". If an "x" is 7 px wide and the style adds 30 px, the limit is
    // 14 * 7 + 30 = 128: a hint of 200 becomes 128, one of 90 stays 90.
    QSize capped(QSize size) const
    {
        QStyleOptionComboBox opt;
        initStyleOption(&opt);
        const QSize text(fontMetrics().horizontalAdvance(QLatin1Char('x')) * kSuffixBoxChars, size.height());
        size.setWidth(std::min(size.width(), style()->sizeFromContents(QStyle::CT_ComboBox, &opt, text, this).width()));
        return size;
    }
};
} // namespace

RegisterPage::RegisterPage(QWidget *parent) : QWidget(parent)
{
    m_frame = new AuthLayout(IconGlyph::personAdd, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_frame);
    m_form = std::make_unique<formparts::AuthForm>(m_frame);
    m_back = m_form->addBackButton();

    // This row shares the form with the fields. retranslate() swaps one for the other by
    // m_loadingConfig, which starts out true.
    m_loading = new QWidget;
    auto *loadingRow = new QHBoxLayout(m_loading);
    auto *spinner = new Spinner(20);
    // retranslate() recolours the label beside the spinner but not the spinner, which therefore
    // needs its own theme hook.
    followTheme(spinner, [this, spinner] { spinner->setColor(Theme::colors(this).primary); });
    m_loadingText = formparts::plainLabel();
    loadingRow->addStretch(1);
    loadingRow->addWidget(spinner);
    loadingRow->addWidget(m_loadingText);
    loadingRow->addStretch(1);
    m_form->addWidget(m_loading);

    m_form->addHeading(true);
    m_banner = m_form->addBanner();
    // The order of the four addField() calls (e-mail, password, invite, code) must match the
    // caption and hint pairs in retranslate(), which also takes caption 3 to be the code's.
    m_email = m_form->addField(IconGlyph::email);
    m_suffixes = new SuffixBox;
    // Stays hidden until the settings bring at least one domain.
    m_suffixes->hide();
    m_email->addTrailing(m_suffixes);
    m_password = m_form->addField(IconGlyph::lock);
    m_password->setSecret(true, appLocalizations().showPassword());
    m_invite = m_form->addField(IconGlyph::gift);
    m_code = m_form->addField(IconGlyph::security);
    m_send = new SendCodeButton;
    m_code->addTrailing(m_send);
    m_form->addSpacing(18);
    m_submit = m_form->addSubmit(IconGlyph::personAdd);
    m_backToLogin = m_form->addFooter();

    // The rule depends on m_suffixList at the moment of the check, so it follows settings that
    // arrive after the constructor. The check gives a text key, looked up only then, so the
    // message is in the current language.
    m_email->setCheck([this](const QString &text) -> std::optional<QString> {
        const auto key = account::checkRegisterEmail(text, !m_suffixList.isEmpty());
        if (!key) return std::nullopt;
        return AppLocalizations::lookup(*key);
    });
    m_password->setCheck([](const QString &text) -> std::optional<QString> {
        const auto key = account::checkRegisterPassword(text);
        if (!key) return std::nullopt;
        return AppLocalizations::lookup(*key);
    });
    // An empty invite code is an error only when the panel forces one; both flags here are read at
    // check time, like the domain list.
    m_invite->setCheck([this](const QString &text) -> std::optional<QString> {
        if (m_inviteForced && text.isEmpty()) return appLocalizations().inviteCodeInputRequiredDesc();
        return std::nullopt;
    });
    m_code->setCheck([this](const QString &text) -> std::optional<QString> {
        if (m_verify && text.isEmpty()) return appLocalizations().pleaseInputEmailCode();
        return std::nullopt;
    });

    connect(m_email, &FormField::textChanged, this, &RegisterPage::updateEmail);
    // The range test keeps index -1, which the box reports when nothing is selected, away from
    // at().
    connect(m_suffixes, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0 || index >= m_suffixList.size()) return;
        m_selectedSuffix = m_suffixList.at(index);
        updateEmail();
    });
    // A QCoro task starts at once and runs on after its returned Task is dropped, so these lambdas
    // need not keep it.
    connect(m_send, &QAbstractButton::clicked, this, [this] { sendEmailVerificationCode(); });
    connect(m_submit, &QAbstractButton::clicked, this, [this] { submit(); });
    for (FormField *f : {m_email, m_password, m_invite, m_code})
        connect(f, &FormField::submitted, this, [this] { submit(); });
    connect(m_back, &QAbstractButton::clicked, this, [this] { formparts::closePage(this); });
    connect(m_backToLogin, &QAbstractButton::clicked, this, [this] { formparts::closePage(this); });
    // A layout change needs the full pass, because the captions and the heading are shown only in
    // the wide layout.
    connect(m_frame, &AuthLayout::layoutChanged, this, &RegisterPage::retranslate);
    connect(l10n::LocaleNotifier::instance(), &l10n::LocaleNotifier::localeChanged, this, &RegisterPage::retranslate);
    // The form's texts take their colours as they are set.
    connect(&Theme::instance(), &Theme::changed, this, &RegisterPage::retranslate);

    // The back button stands first in the form but comes last here, so that tabbing reaches the
    // fields first.
    formparts::chainTabOrder({m_email->edit(), m_suffixes, m_password->edit(), m_password->eyeButton(), m_invite->edit(),
                 m_code->edit(), m_send, m_submit, m_backToLogin, m_back});
    // Runs before the two tasks, so the page is in its loading state while they wait.
    retranslate();
    initConfig();
    checkClipboardForInviteCode();
}

// Defined here, where AuthForm is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
RegisterPage::~RegisterPage() = default;

// Derives every text, the label colour and each widget's visibility from the current state, so it
// can run any number of times. Code that changes m_loadingConfig, m_verify, m_inviteForced or
// m_suffixList has to call it afterwards, as initConfig() does.
void RegisterPage::retranslate()
{
    const bool wide = m_frame->isWideLayout();
    const bool hasSuffixes = !m_suffixList.isEmpty();
    m_frame->setSideTitle(appLocalizations().createAccount());
    m_frame->setNarrowTitle(appLocalizations().createAccount());
    m_loadingText->setText(appLocalizations().loadingConfig());
    m_back->setAccessibleName(appLocalizations().backToLogin());
    m_back->setToolTip(appLocalizations().backToLogin());
    const QString inviteCaption = m_inviteForced ? appLocalizations().inviteCodeInputRequired() : appLocalizations().inviteCodeInput();
    const QString inviteHint = m_inviteForced ? appLocalizations().inviteCodeInputRequiredDesc() : appLocalizations().inviteCodeInputDesc();
    m_form->retranslate(appLocalizations().createAccount(), appLocalizations().joinUs(),
                        {{appLocalizations().email(), hasSuffixes ? appLocalizations().emailInput() : appLocalizations().pleaseInputFullEmail()},
                         {appLocalizations().password(), appLocalizations().pleaseInputPassword()},
                         {inviteCaption, inviteHint},
                         {appLocalizations().emailVerificationCode(), appLocalizations().emailVerificationCode()}},
                        appLocalizations().alreadyHaveAccount());
    m_suffixes->setPlaceholderText(QStringLiteral("@") + appLocalizations().domainInput());
    m_suffixes->setAccessibleName(appLocalizations().domainInput());
    m_password->eyeButton()->setAccessibleName(appLocalizations().showPassword());
    m_submit->setText(appLocalizations().register_());
    m_submit->setAccessibleName(appLocalizations().register_());
    m_backToLogin->setText(appLocalizations().backToLogin());
    const auto &theme = Theme::of(this);
    formparts::paint(m_loadingText, theme.text.bodyLarge, theme.colors.onSurface);

    // While the settings load only the spinner shows.
    m_loading->setVisible(m_loadingConfig);
    m_back->setVisible(!m_loadingConfig);
    // The code field, the domain box and the captions are missing from this list because each has
    // a further condition below.
    const QList<QWidget *> form{m_email, m_password, m_invite, m_submit, m_form->footerText(), m_backToLogin};
    for (QWidget *w : form) w->setVisible(!m_loadingConfig);
    // Narrow, the heading stands above the card (the frame's).
    m_form->title()->setVisible(!m_loadingConfig && wide);
    m_form->subtitle()->setVisible(!m_loadingConfig && wide);
    if (m_loadingConfig) m_frame->setNarrowSubtitle(QString());
    const QList<QLabel *> captions = m_form->captions();
    for (int i = 0; i < captions.size(); ++i) {
        // Captions count from 0 in the order of the fields: e-mail 0, password 1, invite 2, code
        // 3. In a wide layout with m_verify false, 0 to 2 show and 3 stays hidden with its field.
        const bool isCode = i == 3;
        captions.at(i)->setVisible(!m_loadingConfig && wide && (!isCode || m_verify));
    }
    m_code->setVisible(!m_loadingConfig && m_verify);
    // Needs no loading test: the list is empty until applyConfig() fills it.
    m_suffixes->setVisible(hasSuffixes);
}

QCoro::Task<> RegisterPage::initConfig()
{
    // The pointer turns null when the page is destroyed. The coroutine can resume after that, and
    // must then leave without using this.
    QPointer<RegisterPage> self(this);
    const Result<QJsonObject> answer = co_await apiService().fetchEmailWhitelistConfig();
    if (!self) co_return;
    // A failed fetch still opens the form, on the defaults: no e-mail code, an optional invite
    // code and a full address typed by hand.
    if (answer.isSuccess())
        applyConfig(*answer.data);
    else
        setError(QStringLiteral("获取配置失败，请稍后重试"));
    // Cleared on success and failure alike, since submit() refuses to run while it is set.
    // retranslate() must follow, as it reads the flag.
    m_loadingConfig = false;
    retranslate();
}

// Replaces all settings at once. A key that is absent gives an undefined value, which leaves its
// switch off.
void RegisterPage::applyConfig(const QJsonObject &data)
{
    const QJsonValue verify = data.value(QLatin1String("is_email_verify"));
    const QJsonValue force = data.value(QLatin1String("is_invite_force"));
    // Only the integer 1 counts; "1" and true do not.
    auto isOne = [](const QJsonValue &v) {
        // isDouble() turns away strings and booleans; the type test then accepts only numbers held
        // as integers. So 1 switches the setting on, while 0 and 2 leave it off.
        return v.isDouble() && v.toVariant().metaType().id() == QMetaType::LongLong && v.toInteger() == 1;
    };
    m_verify = isOne(verify);
    m_inviteForced = isOne(force);
    // Rebuilt from nothing: a value that is absent or no array leaves the list empty, which means
    // the user types the full address.
    m_suffixList.clear();
    const QJsonValue suffixes = data.value(QLatin1String("email_whitelist_suffix"));
    if (suffixes.isArray()) {
        for (const QJsonValue &v : suffixes.toArray()) {
            // An entry that is not a string is converted, so the number 5 becomes "5". A null
            // gives an empty text and is dropped.
            const QString text = v.isString() ? v.toString() : v.toVariant().toString();
            if (!text.isEmpty()) m_suffixList << text;
        }
    }
    {
        // Clearing and filling the box changes its index. With the signals blocked, the handler
        // does not run on these steps, and the selection is set once below.
        const QSignalBlocker block(m_suffixes);
        m_suffixes->clear();
        m_suffixes->addItems(m_suffixList);
        m_suffixes->setCurrentIndex(m_suffixList.isEmpty() ? -1 : 0);
    }
    // Must agree with index 0 chosen in the box: for a.com and b.com both stand at a.com.
    m_selectedSuffix = m_suffixList.isEmpty() ? std::nullopt : std::optional<QString>(m_suffixList.first());
    // The blocked handler did not rebuild the address, so it is done here.
    updateEmail();
}

QCoro::Task<> RegisterPage::checkClipboardForInviteCode()
{
    QPointer<RegisterPage> self(this);
    const QClipboard *clipboard = QGuiApplication::clipboard();
    const QString text = clipboard ? clipboard->text().trimmed() : QString();
    if (text.isEmpty()) co_return;
    const std::optional<QString> code = account::extractInviteCode(text);
    if (!code) co_return;
    // The code was already read before this wait, so a later change of the clipboard has no
    // effect. The settings may still be loading afterwards, in which case the field is filled
    // while hidden.
    co_await sleepFor(500);
    if (!self) co_return;
    m_invite->setText(*code);
    StatusManager::showNotifier(this, appLocalizations().inviteCodeAutoFilled() + QStringLiteral(": ") + *code,
                                kInviteFilledNoticeMs, NoticeKind::primary);
}

void RegisterPage::updateEmail()
{
    // With no domain list the text is passed without a suffix and has to be the whole address.
    m_composed = account::composeEmail(m_email->text(), m_suffixList.isEmpty() ? std::nullopt : m_selectedSuffix);
}

void RegisterPage::setBusy(bool busy)
{
    // The flag is what the coroutines test on entry; the two buttons only follow it.
    m_busy = busy;
    m_send->setBusy(busy);
    m_submit->setBusy(busy);
}

void RegisterPage::setError(const std::optional<QString> &text)
{
    // No value clears the banner, which the requests do before they start, so that an old failure
    // does not stand beside a new attempt.
    m_banner->setMessage(text);
}

QCoro::Task<> RegisterPage::sendEmailVerificationCode()
{
    // Repeats what the buttons show, because this method is public and can be called without a
    // click.
    if (m_send->isCounting() || m_busy) co_return;
    // Only the address matters here; the other fields may still be empty when a code is requested.
    if (m_composed.isEmpty()) {
        setError(appLocalizations().emailInput());
        co_return;
    }
    QPointer<RegisterPage> self(this);
    setBusy(true);
    setError(std::nullopt);
    const VoidResult sent = co_await apiService().sendEmailVerify(m_composed);
    if (!self) co_return;
    if (sent.isSuccess()) {
        // The countdown starts only on success, so a failed request can be repeated at once.
        m_send->startCountdown();
        // The address was filled in meanwhile: its message is stale now.
        formparts::recheckShownErrors({m_email, m_password, m_invite, m_code});
        StatusManager::showNotifier(this, appLocalizations().emailCodeSendSuccess());
    } else {
        setError(account::shownError(sent.message));
    }
    setBusy(false);
}

QCoro::Task<> RegisterPage::submit()
{
    if (m_busy || m_loadingConfig) co_return;
    bool valid = true;
    // validate() stands before the && so that it runs for each field. The other way round, an
    // empty e-mail would stop the password from showing its error as well.
    for (FormField *f : {m_email, m_password, m_invite}) valid = f->validate() && valid;
    // Without the code requirement the field is hidden, and an error in it could not be seen.
    if (m_verify) valid = m_code->validate() && valid;
    if (!valid) co_return;
    QPointer<RegisterPage> self(this);
    setBusy(true);
    setError(std::nullopt);
    // Copied before the first wait: registering, remembering and signing in must use the same
    // values even if the fields are edited in between.
    const QString email = m_composed;
    const QString password = m_password->text();
    // No value, rather than an empty text, stands for "the panel asks for no code".
    const std::optional<QString> code = m_verify ? std::optional<QString>(m_code->text()) : std::nullopt;
    const Result<QJsonObject> created = co_await apiService().registerAccount(email, password, m_invite->text(), code);
    if (!self) co_return;
    if (created.isError()) {
        setError(account::shownError(created.message));
        setBusy(false);
        co_return;
    }
    // Kept for the sign-in page, which then fills both fields in.
    account::Remembered values;
    // Stored before the sign-in, so the values are kept even if that step fails.
    values.email = email;
    values.password = password;
    values.rememberAccount = true;
    const VoidResult stored = co_await account::storeRemembered(apiService().credentials(), values);
    if (!self) co_return;
    // The account already exists, so a failure to store is logged and shown but does not stop the
    // sign-in.
    if (stored.isError()) {
        commonPrint().log(QStringLiteral("保存注册信息失败: ") + stored.message);
        StatusManager::showNotifier(this, appLocalizations().keyringSaveFailed(stored.message));
    }
    const Result<QJsonObject> signedIn = co_await apiService().login(email, password);
    if (!self) co_return;
    if (signedIn.isError()) {
        setError(account::shownError(signedIn.message));
        setBusy(false);
        co_return;
    }
    // Done before leaving, since no member is used after enterHome().
    setBusy(false);
    pageroutes::enterHome(this, false);
}
