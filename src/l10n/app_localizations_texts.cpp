// The accessors of AppLocalizations with their English texts; the English
// table holds the same texts under the same keys.
#include "l10n/app_localizations.h"

#include <QStringList>

#include "l10n/message_catalog.h"

// The English text goes first and the key second, and whatever l10n::message() returns is handed
// back as it is. Nothing is remembered between calls, so a widget that stores the returned string
// keeps the old language after a later load and has to ask again.
QString AppLocalizations::about() const
{
    // Both parameters are strings, so exchanging them still compiles, but the lookup would then go
    // by "About" instead of "about". QStringLiteral builds its data at compile time, so passing a
    // fixed text costs no conversion or heap copy here.
    return l10n::message(QStringLiteral("About"), QStringLiteral("about"));
}

QString AppLocalizations::accountInfo() const
{
    return l10n::message(QStringLiteral("Account info"), QStringLiteral("accountInfo"));
}

QString AppLocalizations::accountManagement() const
{
    return l10n::message(QStringLiteral("Account management"), QStringLiteral("accountManagement"));
}

QString AppLocalizations::add() const
{
    return l10n::message(QStringLiteral("Add"), QStringLiteral("add"));
}

QString AppLocalizations::addRule() const
{
    return l10n::message(QStringLiteral("Add rule"), QStringLiteral("addRule"));
}

// The accessors stand in the character-code order of their keys, where capitals sort before small
// letters. That is why addRule comes before addedRules ("R" is 82, "e" is 101), and later logLevel
// before logcat. A new key belongs at its place in that order.
QString AppLocalizations::addedRules() const
{
    return l10n::message(QStringLiteral("Added rules"), QStringLiteral("addedRules"));
}

QString AppLocalizations::advancedConfig() const
{
    return l10n::message(QStringLiteral("Advanced configuration"), QStringLiteral("advancedConfig"));
}

// Explains the setting labelled by advancedConfig(). Label and explanation have separate keys,
// here and in the other pairs with the Desc ending, so a table may hold one and lack the other. A
// translated label then stands beside an English explanation.
QString AppLocalizations::advancedConfigDesc() const
{
    return l10n::message(QStringLiteral("Provide diverse configuration options"), QStringLiteral("advancedConfigDesc"));
}

QString AppLocalizations::all() const
{
    return l10n::message(QStringLiteral("All"), QStringLiteral("all"));
}

// Text and key differ here only in the first letter, yet they are two strings with two jobs:
// "allowLan" is what a table is searched by, "AllowLan" is what the user reads. Respelling the
// text leaves the key alone, while respelling the key cuts it off from the tables.
QString AppLocalizations::allowLan() const
{
    return l10n::message(QStringLiteral("AllowLan"), QStringLiteral("allowLan"));
}

QString AppLocalizations::allowLanDesc() const
{
    return l10n::message(QStringLiteral("Allow access proxy through the LAN"), QStringLiteral("allowLanDesc"));
}

// One of three renewal notes, with todayExpired() and remainingDaysPrefix(). This one speaks of a
// date already past and takes no day count. The accessors compare no dates, so the caller has to
// pick the note that fits.
QString AppLocalizations::alreadyExpired() const
{
    return l10n::message(QStringLiteral("Already expired, renew now"), QStringLiteral("alreadyExpired"));
}

QString AppLocalizations::alreadyHaveAccount() const
{
    return l10n::message(QStringLiteral("Already have an account?"), QStringLiteral("alreadyHaveAccount"));
}

// The shown word is "Used", which means little without a traffic figure beside it. A translator
// who sees only the text can't tell that it is about traffic; the key carries that hint.
QString AppLocalizations::alreadyTraffic() const
{
    return l10n::message(QStringLiteral("Used"), QStringLiteral("alreadyTraffic"));
}

// The wording forbids only an amount above the balance: 50 out of a balance of 50 is fine, 51 is
// not. The comparison is the caller's, and it has to treat equality the same way for the message
// to be true.
QString AppLocalizations::amountMoreThanBalance() const
{
    return l10n::message(QStringLiteral("Amount to transfer cannot be greater than the current commission balance"), QStringLiteral("amountMoreThanBalance"));
}

QString AppLocalizations::amountToPay() const
{
    return l10n::message(QStringLiteral("Amount to pay"), QStringLiteral("amountToPay"));
}

QString AppLocalizations::amountToTransfer() const
{
    return l10n::message(QStringLiteral("Amount to transfer"), QStringLiteral("amountToTransfer"));
}

QString AppLocalizations::appendSystemDns() const
{
    return l10n::message(QStringLiteral("Append System DNS"), QStringLiteral("appendSystemDns"));
}

QString AppLocalizations::appendSystemDnsTip() const
{
    return l10n::message(QStringLiteral("Forcefully append system DNS to the configuration"), QStringLiteral("appendSystemDnsTip"));
}

QString AppLocalizations::application() const
{
    return l10n::message(QStringLiteral("Application"), QStringLiteral("application"));
}

QString AppLocalizations::applicationDesc() const
{
    return l10n::message(QStringLiteral("Modify application related settings"), QStringLiteral("applicationDesc"));
}

// The underscore exists in the C++ name alone. Asking for "auto_" would find no entry under the
// key "auto", and the label would stay English in the other languages.
QString AppLocalizations::auto_() const
{
    return l10n::message(QStringLiteral("Auto"), QStringLiteral("auto"));
}

QString AppLocalizations::autoCheckUpdate() const
{
    return l10n::message(QStringLiteral("Auto check updates"), QStringLiteral("autoCheckUpdate"));
}

QString AppLocalizations::autoCheckUpdateDesc() const
{
    return l10n::message(QStringLiteral("Auto check for updates when the app starts"), QStringLiteral("autoCheckUpdateDesc"));
}

QString AppLocalizations::autoCloseConnections() const
{
    return l10n::message(QStringLiteral("Auto close connections"), QStringLiteral("autoCloseConnections"));
}

QString AppLocalizations::autoCloseConnectionsDesc() const
{
    return l10n::message(QStringLiteral("Auto close connections after change node"), QStringLiteral("autoCloseConnectionsDesc"));
}

QString AppLocalizations::autoLaunch() const
{
    return l10n::message(QStringLiteral("Auto launch"), QStringLiteral("autoLaunch"));
}

QString AppLocalizations::autoLaunchDesc() const
{
    return l10n::message(QStringLiteral("Follow the system self startup"), QStringLiteral("autoLaunchDesc"));
}

QString AppLocalizations::autoLogin() const
{
    return l10n::message(QStringLiteral("Auto login"), QStringLiteral("autoLogin"));
}

QString AppLocalizations::autoRun() const
{
    return l10n::message(QStringLiteral("AutoRun"), QStringLiteral("autoRun"));
}

QString AppLocalizations::autoRunDesc() const
{
    return l10n::message(QStringLiteral("Auto run when the application is opened"), QStringLiteral("autoRunDesc"));
}

QString AppLocalizations::backToLogin() const
{
    return l10n::message(QStringLiteral("Back to login"), QStringLiteral("backToLogin"));
}

QString AppLocalizations::balance() const
{
    return l10n::message(QStringLiteral("Balance"), QStringLiteral("balance"));
}

QString AppLocalizations::balanceDeduction() const
{
    return l10n::message(QStringLiteral("Balance deduction"), QStringLiteral("balanceDeduction"));
}

QString AppLocalizations::basicConfig() const
{
    return l10n::message(QStringLiteral("Basic configuration"), QStringLiteral("basicConfig"));
}

QString AppLocalizations::basicConfigDesc() const
{
    return l10n::message(QStringLiteral("Modify the basic configuration globally"), QStringLiteral("basicConfigDesc"));
}

QString AppLocalizations::buy() const
{
    return l10n::message(QStringLiteral("Buy"), QStringLiteral("buy"));
}

QString AppLocalizations::buyNow() const
{
    return l10n::message(QStringLiteral("Buy now"), QStringLiteral("buyNow"));
}

QString AppLocalizations::buyPlan() const
{
    return l10n::message(QStringLiteral("Buy a plan"), QStringLiteral("buyPlan"));
}

// Names the package whose limits resetPackageNotice() spells out: no longer subscription, and
// traffic for the current month only. If the terms change, the notice needs the edit and this
// label doesn't.
QString AppLocalizations::buyResetPackage() const
{
    return l10n::message(QStringLiteral("Buy Reset Package"), QStringLiteral("buyResetPackage"));
}

// Tells the user that the purchase went through but the subscription is still to be updated. It
// fits the time between payment and update; once the update is done, buySuccessDesc() is the text
// that holds.
QString AppLocalizations::buySuccess() const
{
    return l10n::message(QStringLiteral("Buy successful, please wait for the subscription to be updated"), QStringLiteral("buySuccess"));
}

// Despite the Desc ending, this isn't a longer form of buySuccess(). It says the subscription
// configuration has been updated, so shown together with the other text, which asks the user to
// wait, it would contradict it.
QString AppLocalizations::buySuccessDesc() const
{
    return l10n::message(QStringLiteral("Success! Subscription configuration updated"), QStringLiteral("buySuccessDesc"));
}

QString AppLocalizations::bypassDomain() const
{
    return l10n::message(QStringLiteral("Bypass domain"), QStringLiteral("bypassDomain"));
}

QString AppLocalizations::bypassDomainDesc() const
{
    return l10n::message(QStringLiteral("Only takes effect when the system proxy is enabled"), QStringLiteral("bypassDomainDesc"));
}

// Phrased as a question, so it needs a way to answer, such as confirm() and cancel(). Fetching the
// text clears nothing; the caller acts on the answer.
QString AppLocalizations::cacheCorrupt() const
{
    return l10n::message(QStringLiteral("The cache is corrupt. Do you want to clear it?"), QStringLiteral("cacheCorrupt"));
}

// "Disabled and effective" reports a finished change. It is true only after the new mode has been
// applied, so it should not be shown at the moment the switch is merely touched.
// campusNetworkEnabled() is its counterpart and follows the same rule.
QString AppLocalizations::campusNetworkDisabled() const
{
    return l10n::message(QStringLiteral("Campus network mode disabled and effective"), QStringLiteral("campusNetworkDisabled"));
}

QString AppLocalizations::campusNetworkEnabled() const
{
    return l10n::message(QStringLiteral("Campus network mode enabled and effective"), QStringLiteral("campusNetworkEnabled"));
}

QString AppLocalizations::campusNetworkMode() const
{
    return l10n::message(QStringLiteral("Campus Network Mode"), QStringLiteral("campusNetworkMode"));
}

// A warning that belongs before the switch is made, since it asks the user to understand the
// effect on DNS settings and connectivity first. It is one long string without line breaks, so the
// place that shows it has to wrap it.
QString AppLocalizations::campusNetworkNote() const
{
    return l10n::message(QStringLiteral("Please note: Enabling campus network mode will modify DNS settings and may affect network connectivity. Please ensure you understand the impact of this operation."), QStringLiteral("campusNetworkNote"));
}

QString AppLocalizations::cancel() const
{
    return l10n::message(QStringLiteral("Cancel"), QStringLiteral("cancel"));
}

// The plain question before an order is cancelled. It makes no statement about payment, unlike
// cancelOrderDesc(), so it can be asked without knowing the payment status.
QString AppLocalizations::cancelOrderConfirm() const
{
    return l10n::message(QStringLiteral("Confirm to cancel order?"), QStringLiteral("cancelOrderConfirm"));
}

// States that no successful payment was detected, so it is accurate only after the payment status
// has been asked for and came back unpaid. It also warns that going on closes the order, which
// continueCancel() would then confirm.
QString AppLocalizations::cancelOrderDesc() const
{
    return l10n::message(QStringLiteral("System did not detect payment success,continuing to cancel will close this order. Do you want to continue?"), QStringLiteral("cancelOrderDesc"));
}

// The bare statement of failure. orderCancelFailed() reports the same event under another key and
// adds advice to try again later, so choose by whether a retry makes sense; a translation of one
// doesn't reach the other.
QString AppLocalizations::cancelOrderFailed() const
{
    return l10n::message(QStringLiteral("Failed to cancel order"), QStringLiteral("cancelOrderFailed"));
}

// A status word on its own, without saying what was cancelled. orderCanceled() names the order,
// and orderCancelSuccess() confirms an action just taken, so the three aren't interchangeable
// although they sound alike.
QString AppLocalizations::canceled() const
{
    return l10n::message(QStringLiteral("Canceled"), QStringLiteral("canceled"));
}

// Claims that all hosts are unavailable. With three hosts, it is true after the third has failed,
// not after the first. For a single failed connection, cannotConnectToServer() makes the weaker
// claim and points at the user's network.
QString AppLocalizations::cannotConnectApiHost() const
{
    return l10n::message(QStringLiteral("Cannot connect to API, all hosts are unavailable"), QStringLiteral("cannotConnectApiHost"));
}

QString AppLocalizations::cannotConnectToServer() const
{
    return l10n::message(QStringLiteral("Unable to connect to server, please check your network"), QStringLiteral("cannotConnectToServer"));
}

// Sends the user to check the network, whereas cannotGetConfigError() suggests waiting and trying
// later. The first suits a request that got no answer, the second a problem the user can't mend;
// mixing them up gives useless advice.
QString AppLocalizations::cannotGetConfig() const
{
    return l10n::message(QStringLiteral("Cannot get config, please check your network"), QStringLiteral("cannotGetConfig"));
}

QString AppLocalizations::cannotGetConfigError() const
{
    return l10n::message(QStringLiteral("Cannot get config, please try again later"), QStringLiteral("cannotGetConfigError"));
}

QString AppLocalizations::cannotGetGroupUrl() const
{
    return l10n::message(QStringLiteral("Unable to get group address"), QStringLiteral("cannotGetGroupUrl"));
}

QString AppLocalizations::cannotGetOfficialWebsiteUrl() const
{
    return l10n::message(QStringLiteral("Unable to get official website address"), QStringLiteral("cannotGetOfficialWebsiteUrl"));
}

QString AppLocalizations::changePassword() const
{
    return l10n::message(QStringLiteral("Change password"), QStringLiteral("changePassword"));
}

// Tells the user to log in again, which makes sense only if the caller also ends the session. The
// accessor returns text and touches no login state. resetPasswordSuccess() makes the same request
// after a reset.
QString AppLocalizations::changePasswordSuccess() const
{
    return l10n::message(QStringLiteral("Password changed successfully, please log in again"), QStringLiteral("changePasswordSuccess"));
}

// Says that the current subscription is deducted, meaning that it counts towards the new plan.
// changePlanConfirmDesc() asks the same question but says that the subscription is replaced. The
// two promise different things about money, so the choice has to match what the purchase really
// does.
QString AppLocalizations::changePlanConfirm() const
{
    return l10n::message(QStringLiteral("You are about to change the subscription plan. The current subscription will be automatically deducted for the new plan. Are you sure you want to continue?"), QStringLiteral("changePlanConfirm"));
}

QString AppLocalizations::changePlanConfirmDesc() const
{
    return l10n::message(QStringLiteral("You are about to change the subscription plan. The current subscription will be replaced by the new plan. Are you sure you want to continue?"), QStringLiteral("changePlanConfirmDesc"));
}

QString AppLocalizations::changePlanConfirmTitle() const
{
    return l10n::message(QStringLiteral("Change plan confirmation"), QStringLiteral("changePlanConfirmTitle"));
}

QString AppLocalizations::chatwootConfigFormatError() const
{
    return l10n::message(QStringLiteral("Chatwoot configuration format error"), QStringLiteral("chatwootConfigFormatError"));
}

QString AppLocalizations::check() const
{
    return l10n::message(QStringLiteral("Check"), QStringLiteral("check"));
}

QString AppLocalizations::checkCouponFailed() const
{
    return l10n::message(QStringLiteral("Failed to check coupon"), QStringLiteral("checkCouponFailed"));
}

QString AppLocalizations::checkError() const
{
    return l10n::message(QStringLiteral("Check error"), QStringLiteral("checkError"));
}

// Ends in a colon and a space because a detail is meant to follow. The accessor takes no argument,
// so the caller appends it: with "timeout" the line reads "Failed to check order status: timeout".
// Trimming the text would glue the two together.
QString AppLocalizations::checkOrderStatusFailed() const
{
    return l10n::message(QStringLiteral("Failed to check order status: "), QStringLiteral("checkOrderStatusFailed"));
}

QString AppLocalizations::checkUpdate() const
{
    return l10n::message(QStringLiteral("Check for updates"), QStringLiteral("checkUpdate"));
}

// The text tells the user that the application is up to date; go by it and not by the word "Error"
// in the key. To report a request that failed, another text such as networkRequestFailed() says
// what happened.
QString AppLocalizations::checkUpdateError() const
{
    return l10n::message(QStringLiteral("The current application is already the latest version"), QStringLiteral("checkUpdateError"));
}

// The key is written without inner capitals, and accessor and key agree on that. Turning the key
// into checkPaymentStatus for looks would part it from table entries stored under the present
// spelling. The three dots belong to the text, so the caller adds none.
QString AppLocalizations::checkpaymentstatus() const
{
    return l10n::message(QStringLiteral("Checking payment status..."), QStringLiteral("checkpaymentstatus"));
}

QString AppLocalizations::clearData() const
{
    return l10n::message(QStringLiteral("Clear Data"), QStringLiteral("clearData"));
}

QString AppLocalizations::clickToUpdateNodes() const
{
    return l10n::message(QStringLiteral("Click to update nodes"), QStringLiteral("clickToUpdateNodes"));
}

QString AppLocalizations::closeTicket() const
{
    return l10n::message(QStringLiteral("Close ticket"), QStringLiteral("closeTicket"));
}

QString AppLocalizations::collectionAccount() const
{
    return l10n::message(QStringLiteral("Collection account"), QStringLiteral("collectionAccount"));
}

QString AppLocalizations::collectionMethod() const
{
    return l10n::message(QStringLiteral("Collection method"), QStringLiteral("collectionMethod"));
}

QString AppLocalizations::colorSchemes() const
{
    return l10n::message(QStringLiteral("Color schemes"), QStringLiteral("colorSchemes"));
}

// Shortened to "Commission", so it works as a heading over a figure. The neighbouring accessors
// spell out balance, rate and records; only the key tells a translator that an amount is meant
// here.
QString AppLocalizations::commissionAmount() const
{
    return l10n::message(QStringLiteral("Commission"), QStringLiteral("commissionAmount"));
}

QString AppLocalizations::commissionBalance() const
{
    return l10n::message(QStringLiteral("Commission balance"), QStringLiteral("commissionBalance"));
}

QString AppLocalizations::commissionRate() const
{
    return l10n::message(QStringLiteral("Commission Rate"), QStringLiteral("commissionRate"));
}

QString AppLocalizations::commissionRecords() const
{
    return l10n::message(QStringLiteral("Commission Records"), QStringLiteral("commissionRecords"));
}

QString AppLocalizations::completed() const
{
    return l10n::message(QStringLiteral("Completed"), QStringLiteral("completed"));
}

QString AppLocalizations::configLoading() const
{
    return l10n::message(QStringLiteral("Configuration is loading, please try again later"), QStringLiteral("configLoading"));
}

QString AppLocalizations::confirm() const
{
    return l10n::message(QStringLiteral("Confirm"), QStringLiteral("confirm"));
}

QString AppLocalizations::confirmChangePlan() const
{
    return l10n::message(QStringLiteral("Confirm change plan"), QStringLiteral("confirmChangePlan"));
}

QString AppLocalizations::confirmClearAllData() const
{
    return l10n::message(QStringLiteral("Are you sure you want to clear all data?"), QStringLiteral("confirmClearAllData"));
}

QString AppLocalizations::confirmCloseTicket() const
{
    return l10n::message(QStringLiteral("Are you sure you want to close this ticket?"), QStringLiteral("confirmCloseTicket"));
}

// The shown word is "Yes", the answer to the question in logoutConfirm(). It depends on that
// wording: if the question is rephrased so that "yes" no longer means logging out, this button
// text has to change with it.
QString AppLocalizations::confirmLogout() const
{
    return l10n::message(QStringLiteral("Yes"), QStringLiteral("confirmLogout"));
}

QString AppLocalizations::confirmModify() const
{
    return l10n::message(QStringLiteral("Confirm modify"), QStringLiteral("confirmModify"));
}

QString AppLocalizations::confirmNewPassword() const
{
    return l10n::message(QStringLiteral("Confirm new password"), QStringLiteral("confirmNewPassword"));
}

// The text is just "Return", without the idea of confirming that the key contains. It is a button
// caption and not a question, so it can't replace a confirmation message.
QString AppLocalizations::confirmReturn() const
{
    return l10n::message(QStringLiteral("Return"), QStringLiteral("confirmReturn"));
}

QString AppLocalizations::confirmTransfer() const
{
    return l10n::message(QStringLiteral("Confirm transfer"), QStringLiteral("confirmTransfer"));
}

QString AppLocalizations::confirmWithdraw() const
{
    return l10n::message(QStringLiteral("Confirm withdrawal"), QStringLiteral("confirmWithdraw"));
}

QString AppLocalizations::connected() const
{
    return l10n::message(QStringLiteral("Connected"), QStringLiteral("connected"));
}

QString AppLocalizations::connecting() const
{
    return l10n::message(QStringLiteral("Connecting..."), QStringLiteral("connecting"));
}

QString AppLocalizations::content() const
{
    return l10n::message(QStringLiteral("Content"), QStringLiteral("content"));
}

QString AppLocalizations::continueCancel() const
{
    return l10n::message(QStringLiteral("Continue cancel"), QStringLiteral("continueCancel"));
}

QString AppLocalizations::controlGlobalAddedRules() const
{
    return l10n::message(QStringLiteral("Control global added rules"), QStringLiteral("controlGlobalAddedRules"));
}

QString AppLocalizations::copy() const
{
    return l10n::message(QStringLiteral("Copy"), QStringLiteral("copy"));
}

QString AppLocalizations::copyEnvVar() const
{
    return l10n::message(QStringLiteral("Copying environment variables"), QStringLiteral("copyEnvVar"));
}

QString AppLocalizations::copyInviteCodeFailed() const
{
    return l10n::message(QStringLiteral("Failed to copy invitation code"), QStringLiteral("copyInviteCodeFailed"));
}

QString AppLocalizations::copyInviteCodeSuccess() const
{
    return l10n::message(QStringLiteral("Invitation code copied to clipboard"), QStringLiteral("copyInviteCodeSuccess"));
}

// This is the message shown after copying, not the caption of a copy button; copy() is the
// caption. It reports that the order number is already on the clipboard, so it should follow a
// copy that worked.
QString AppLocalizations::copyTradeNo() const
{
    return l10n::message(QStringLiteral("Order number copied to clipboard"), QStringLiteral("copyTradeNo"));
}

QString AppLocalizations::coreStatus() const
{
    return l10n::message(QStringLiteral("Core status"), QStringLiteral("coreStatus"));
}

QString AppLocalizations::couponCode() const
{
    return l10n::message(QStringLiteral("Coupon code"), QStringLiteral("couponCode"));
}

QString AppLocalizations::couponCodeInput() const
{
    return l10n::message(QStringLiteral("Please input the coupon code"), QStringLiteral("couponCodeInput"));
}

QString AppLocalizations::couponDeduction() const
{
    return l10n::message(QStringLiteral("Coupon deduction"), QStringLiteral("couponDeduction"));
}

QString AppLocalizations::create() const
{
    return l10n::message(QStringLiteral("Create"), QStringLiteral("create"));
}

QString AppLocalizations::createAccount() const
{
    return l10n::message(QStringLiteral("Create account"), QStringLiteral("createAccount"));
}

QString AppLocalizations::createInviteCode() const
{
    return l10n::message(QStringLiteral("Create invitation code"), QStringLiteral("createInviteCode"));
}

QString AppLocalizations::createInviteCodeBusy() const
{
    return l10n::message(QStringLiteral("Do not create invitation codes frequently"), QStringLiteral("createInviteCodeBusy"));
}

QString AppLocalizations::createInviteCodeFailed() const
{
    return l10n::message(QStringLiteral("Failed to create invitation code"), QStringLiteral("createInviteCodeFailed"));
}

QString AppLocalizations::createInviteCodeSuccess() const
{
    return l10n::message(QStringLiteral("Invitation code created successfully"), QStringLiteral("createInviteCodeSuccess"));
}

QString AppLocalizations::createTicket() const
{
    return l10n::message(QStringLiteral("Create ticket"), QStringLiteral("createTicket"));
}

// Like paidTime(), it carries its own colon and space, so the caller appends a formatted time
// directly. Adding another separator would show two. A table text that drops the space would run
// into the time.
QString AppLocalizations::createTime() const
{
    return l10n::message(QStringLiteral("Create time: "), QStringLiteral("createTime"));
}

QString AppLocalizations::currentCommissionBalance() const
{
    return l10n::message(QStringLiteral("Current commission balance"), QStringLiteral("currentCommissionBalance"));
}

QString AppLocalizations::currentPassword() const
{
    return l10n::message(QStringLiteral("Current password"), QStringLiteral("currentPassword"));
}

QString AppLocalizations::cut() const
{
    return l10n::message(QStringLiteral("Cut"), QStringLiteral("cut"));
}

QString AppLocalizations::dark() const
{
    return l10n::message(QStringLiteral("Dark"), QStringLiteral("dark"));
}

// The number is made into text here, so callers pass a plain count and no formatted string.
// Working out the count from two times is up to the caller, as is the choice among minutesAgo(),
// hoursAgo(), daysAgo(), monthsAgo() and yearsAgo().
QString AppLocalizations::daysAgo(qint64 count) const
{
    // QString::number() writes plain decimal digits without grouping, whatever the language: 1234
    // becomes "1234", 0 becomes "0", and -2 keeps its minus sign. The list holds exactly one
    // entry, which makes at(0) in the next statement valid for each count.
    const QStringList arguments{QString::number(count)};
    // The count travels twice: joined into the finished English sentence, "5 days ago", and again
    // in the list. The second copy is needed because other languages may put the number elsewhere,
    // and it can't be picked out of the English sentence. The English is put together on each
    // call, even when a table text is shown.
    return l10n::message(arguments.at(0) + QStringLiteral(" days ago"), QStringLiteral("daysAgo"), arguments);
}

QString AppLocalizations::deduction() const
{
    return l10n::message(QStringLiteral("Deduction"), QStringLiteral("deduction"));
}

QString AppLocalizations::defaultNameserver() const
{
    return l10n::message(QStringLiteral("Default nameserver"), QStringLiteral("defaultNameserver"));
}

QString AppLocalizations::defaultNameserverDesc() const
{
    return l10n::message(QStringLiteral("For resolving DNS server"), QStringLiteral("defaultNameserverDesc"));
}

// "default" is a reserved word in C++ and can't name a method. Here the key itself is the longer
// defaultText, so accessor and key are equal, and the trailing underscore used for delete_() isn't
// needed.
QString AppLocalizations::defaultText() const
{
    return l10n::message(QStringLiteral("Default"), QStringLiteral("defaultText"));
}

// Looks up "delete" without the underscore. Caption and action are separate: the accessor returns
// the word, and the question that comes before deleting is built by deleteTip() or
// deleteMultipTip().
QString AppLocalizations::delete_() const
{
    return l10n::message(QStringLiteral("Delete"), QStringLiteral("delete"));
}

// The subject is a noun that lands in the middle of the sentence: "rules" gives "Are you sure you
// want to delete the selected rules?". It should suit several items and be in the current language
// already, because it is inserted as it stands.
QString AppLocalizations::deleteMultipTip(const QString &subject) const
{
    // Braces around one string make a list of one entry, also when the string is empty, so at(0)
    // below is in range. An empty subject isn't caught; it leaves a gap before the question mark.
    const QStringList arguments{subject};
    // The English sentence is joined with + and not filled in through QString::arg(), so a subject
    // that itself contains "%1" goes into it unchanged. The question mark is a piece of its own
    // because the subject stands before it.
    return l10n::message(QStringLiteral("Are you sure you want to delete the selected ") + arguments.at(0) + QStringLiteral("?"), QStringLiteral("deleteMultipTip"), arguments);
}

// The form for one item: "rule" gives "Are you sure you want to delete the current rule?".
// deleteMultipTip() says "selected" and is meant for several, so the caller has to count the items
// before choosing.
QString AppLocalizations::deleteTip(const QString &subject) const
{
    const QStringList arguments{subject};
    return l10n::message(QStringLiteral("Are you sure you want to delete the current ") + arguments.at(0) + QStringLiteral("?"), QStringLiteral("deleteTip"), arguments);
}

// The sentence that describes the application itself. Although "desc" is the ending used for
// explanations of settings, this key stands alone and belongs to no label.
QString AppLocalizations::desc() const
{
    return l10n::message(QStringLiteral("A desktop proxy client built on a rule-based proxy core: simple to use, and free of ads."), QStringLiteral("desc"));
}

// The subject opens the sentence, so its first letter decides how the heading looks: "Rule" gives
// "Rule details", "rule" gives "rule details". Nothing here capitalizes it. With an empty subject
// the result begins with a space.
QString AppLocalizations::details(const QString &subject) const
{
    const QStringList arguments{subject};
    return l10n::message(arguments.at(0) + QStringLiteral(" details"), QStringLiteral("details"), arguments);
}

QString AppLocalizations::developerMode() const
{
    return l10n::message(QStringLiteral("Developer mode"), QStringLiteral("developerMode"));
}

QString AppLocalizations::developerModeEnableTip() const
{
    return l10n::message(QStringLiteral("Developer mode is enabled."), QStringLiteral("developerModeEnableTip"));
}

QString AppLocalizations::device() const
{
    return l10n::message(QStringLiteral("Device"), QStringLiteral("device"));
}

QString AppLocalizations::deviceLimit() const
{
    return l10n::message(QStringLiteral("Device limit"), QStringLiteral("deviceLimit"));
}

QString AppLocalizations::disableWithdraw() const
{
    return l10n::message(QStringLiteral("Disable withdraw"), QStringLiteral("disableWithdraw"));
}

QString AppLocalizations::disconnected() const
{
    return l10n::message(QStringLiteral("Disconnected"), QStringLiteral("disconnected"));
}

QString AppLocalizations::discoverNewVersion() const
{
    return l10n::message(QStringLiteral("Discover the new version"), QStringLiteral("discoverNewVersion"));
}

QString AppLocalizations::dnsDesc() const
{
    return l10n::message(QStringLiteral("Update DNS related settings"), QStringLiteral("dnsDesc"));
}

QString AppLocalizations::dnsMode() const
{
    return l10n::message(QStringLiteral("DNS mode"), QStringLiteral("dnsMode"));
}

QString AppLocalizations::domain() const
{
    return l10n::message(QStringLiteral("Domain"), QStringLiteral("domain"));
}

// Shares the text "Domain" with domain() but has its own key. The tables can thus word a field
// prompt differently from a plain label. Replacing one by the other changes nothing in English,
// yet may change the other languages.
QString AppLocalizations::domainInput() const
{
    return l10n::message(QStringLiteral("Domain"), QStringLiteral("domainInput"));
}

QString AppLocalizations::download() const
{
    return l10n::message(QStringLiteral("Download"), QStringLiteral("download"));
}

QString AppLocalizations::edit() const
{
    return l10n::message(QStringLiteral("Edit"), QStringLiteral("edit"));
}

QString AppLocalizations::editRule() const
{
    return l10n::message(QStringLiteral("Edit rule"), QStringLiteral("editRule"));
}

QString AppLocalizations::email() const
{
    return l10n::message(QStringLiteral("Email"), QStringLiteral("email"));
}

QString AppLocalizations::emailCodeSendSuccess() const
{
    return l10n::message(QStringLiteral("Email code sent successfully, please check your email"), QStringLiteral("emailCodeSendSuccess"));
}

// Asks for an address that hasn't been given. emailInputError() is for one that was given but has
// the wrong form, so a check for emptiness should come before the check of the format.
QString AppLocalizations::emailInput() const
{
    return l10n::message(QStringLiteral("Please input email"), QStringLiteral("emailInput"));
}

QString AppLocalizations::emailInputError() const
{
    return l10n::message(QStringLiteral("Email format is incorrect"), QStringLiteral("emailInputError"));
}

QString AppLocalizations::emailVerificationCode() const
{
    return l10n::message(QStringLiteral("Email verification code"), QStringLiteral("emailVerificationCode"));
}

// Made for field checks: with the field's label as subject, "Name" gives "Name cannot be empty".
// Passing the result of another accessor, such as name(), keeps subject and sentence in one
// language.
QString AppLocalizations::emptyTip(const QString &subject) const
{
    const QStringList arguments{subject};
    return l10n::message(arguments.at(0) + QStringLiteral(" cannot be empty"), QStringLiteral("emptyTip"), arguments);
}

// The subject stands in the middle, after "Current": "name" gives "Current name already exists".
// Here a small first letter reads well, whereas emptyTip() puts the subject first, so one and the
// same string may not suit both.
QString AppLocalizations::existsTip(const QString &subject) const
{
    const QStringList arguments{subject};
    return l10n::message(QStringLiteral("Current ") + arguments.at(0) + QStringLiteral(" already exists"), QStringLiteral("existsTip"), arguments);
}

// Returns the word "Exit" and ends nothing. As a member it lives beside the C library function of
// the same name; a bare exit(0) inside another member of this class would find this accessor first
// and not compile.
QString AppLocalizations::exit() const
{
    return l10n::message(QStringLiteral("Exit"), QStringLiteral("exit"));
}

QString AppLocalizations::expirationTime() const
{
    return l10n::message(QStringLiteral("Expiration time"), QStringLiteral("expirationTime"));
}

QString AppLocalizations::expired() const
{
    return l10n::message(QStringLiteral("Expired"), QStringLiteral("expired"));
}

QString AppLocalizations::exportLogs() const
{
    return l10n::message(QStringLiteral("Export logs"), QStringLiteral("exportLogs"));
}

QString AppLocalizations::exportSuccess() const
{
    return l10n::message(QStringLiteral("Export Success"), QStringLiteral("exportSuccess"));
}

QString AppLocalizations::externalController() const
{
    return l10n::message(QStringLiteral("ExternalController"), QStringLiteral("externalController"));
}

// The port 9090 is written into the sentence and not taken from a setting. If the controller
// listens elsewhere, this text and the table texts under the same key have to be edited along with
// it.
QString AppLocalizations::externalControllerDesc() const
{
    return l10n::message(QStringLiteral("Once enabled, the Clash kernel can be controlled on port 9090"), QStringLiteral("externalControllerDesc"));
}

QString AppLocalizations::externalFetch() const
{
    return l10n::message(QStringLiteral("External fetch"), QStringLiteral("externalFetch"));
}

// Open at the end for the reason of the failure, which the caller appends. With nothing appended,
// the user sees a sentence that stops at a colon, so an empty reason needs a thought of its own
// there.
QString AppLocalizations::failedGetOrderInfo() const
{
    return l10n::message(QStringLiteral("Failed to get order info: "), QStringLiteral("failedGetOrderInfo"));
}

// Built like failedGetOrderInfo(), with the separator inside the text. noPaymentMethod() covers a
// different case: the request worked and the list was empty, so there is no reason to append.
QString AppLocalizations::failedGetPaymentMethod() const
{
    return l10n::message(QStringLiteral("Failed to get payment method: "), QStringLiteral("failedGetPaymentMethod"));
}

QString AppLocalizations::failedToCloseTicket() const
{
    return l10n::message(QStringLiteral("Failed to close ticket"), QStringLiteral("failedToCloseTicket"));
}

QString AppLocalizations::fakeipFilter() const
{
    return l10n::message(QStringLiteral("Fakeip filter"), QStringLiteral("fakeipFilter"));
}

QString AppLocalizations::fakeipRange() const
{
    return l10n::message(QStringLiteral("Fakeip range"), QStringLiteral("fakeipRange"));
}

QString AppLocalizations::fallback() const
{
    return l10n::message(QStringLiteral("Fallback"), QStringLiteral("fallback"));
}

QString AppLocalizations::fallbackDesc() const
{
    return l10n::message(QStringLiteral("Generally use offshore DNS"), QStringLiteral("fallbackDesc"));
}

QString AppLocalizations::fallbackFilter() const
{
    return l10n::message(QStringLiteral("Fallback filter"), QStringLiteral("fallbackFilter"));
}

QString AppLocalizations::feature() const
{
    return l10n::message(QStringLiteral("Feature"), QStringLiteral("feature"));
}

QString AppLocalizations::fetchingNodes() const
{
    return l10n::message(QStringLiteral("Fetching nodes..."), QStringLiteral("fetchingNodes"));
}

QString AppLocalizations::findProcessMode() const
{
    return l10n::message(QStringLiteral("Find process"), QStringLiteral("findProcessMode"));
}

QString AppLocalizations::findProcessModeDesc() const
{
    return l10n::message(QStringLiteral("There is a certain performance loss after opening"), QStringLiteral("findProcessModeDesc"));
}

// Differs from restartCoreTip() only by the word "force". The caller has to ask the question that
// matches what it then does, because the user's consent rests on that one word.
QString AppLocalizations::forceRestartCoreTip() const
{
    return l10n::message(QStringLiteral("Are you sure you want to force restart the core?"), QStringLiteral("forceRestartCoreTip"));
}

// Only "Forgot" is shown, short enough to sit beside a password field. A table text is free to use
// the full phrase, so the place for it should not be sized to the English word.
QString AppLocalizations::forgotPassword() const
{
    return l10n::message(QStringLiteral("Forgot"), QStringLiteral("forgotPassword"));
}

// The user reads about a low memory mode, while the key speaks of a loader. Someone who searches
// the code for the visible words has to go through the key; geodataLoaderDesc() mentions both
// ideas in one sentence.
QString AppLocalizations::geodataLoader() const
{
    return l10n::message(QStringLiteral("Geo Low Memory Mode"), QStringLiteral("geodataLoader"));
}

QString AppLocalizations::geodataLoaderDesc() const
{
    return l10n::message(QStringLiteral("Enabling will use the Geo low memory loader"), QStringLiteral("geodataLoaderDesc"));
}

QString AppLocalizations::geoipCode() const
{
    return l10n::message(QStringLiteral("Geoip code"), QStringLiteral("geoipCode"));
}

// Speaks of one plan's details. gettingPlanInfoFailed() is the counterpart of the progress text
// gettingPlanInfo(), so a place that showed that text while waiting should end with that one when
// the request fails.
QString AppLocalizations::getPlanDetailFailed() const
{
    return l10n::message(QStringLiteral("Failed to get plan detail"), QStringLiteral("getPlanDetailFailed"));
}

QString AppLocalizations::getWithdrawConfigFailed() const
{
    return l10n::message(QStringLiteral("Failed to get withdraw config"), QStringLiteral("getWithdrawConfigFailed"));
}

QString AppLocalizations::gettingPlanInfo() const
{
    return l10n::message(QStringLiteral("Getting plan info..."), QStringLiteral("gettingPlanInfo"));
}

QString AppLocalizations::gettingPlanInfoFailed() const
{
    return l10n::message(QStringLiteral("Failed to get plan info"), QStringLiteral("gettingPlanInfoFailed"));
}

// One of the words for how traffic is routed, beside rule(), which appears as "Smart". It names
// the choice and changes nothing.
QString AppLocalizations::global() const
{
    return l10n::message(QStringLiteral("Global"), QStringLiteral("global"));
}

QString AppLocalizations::goDownload() const
{
    return l10n::message(QStringLiteral("Go to download"), QStringLiteral("goDownload"));
}

// The billing periods come in pairs of keys, one plain and one ending in Price: here halfYear and
// halfYearPrice, both "Half-yearly" in English. Month, quarter, year, two years, three years and
// one-time follow the same scheme. A rewording has to be made in both members of a pair.
QString AppLocalizations::halfYear() const
{
    return l10n::message(QStringLiteral("Half-yearly"), QStringLiteral("halfYear"));
}

QString AppLocalizations::halfYearPrice() const
{
    return l10n::message(QStringLiteral("Half-yearly"), QStringLiteral("halfYearPrice"));
}

QString AppLocalizations::handlingAmount() const
{
    return l10n::message(QStringLiteral("Handling amount"), QStringLiteral("handlingAmount"));
}

QString AppLocalizations::helpAndSupport() const
{
    return l10n::message(QStringLiteral("Help and support"), QStringLiteral("helpAndSupport"));
}

QString AppLocalizations::high() const
{
    return l10n::message(QStringLiteral("High"), QStringLiteral("high"));
}

// Reads "Add Hosts", so it names an action and doesn't describe one, despite the ending of its
// key. useHosts() is the label that speaks of using them.
QString AppLocalizations::hostsDesc() const
{
    return l10n::message(QStringLiteral("Add Hosts"), QStringLiteral("hostsDesc"));
}

// Plural wording serves all counts, as in the other texts of this kind: 3 gives "3 hours ago" and
// 1 gives "1 hours ago". A caller with 30 minutes to report should use minutesAgo(), since 0 would
// read "0 hours ago".
QString AppLocalizations::hoursAgo(qint64 count) const
{
    const QStringList arguments{QString::number(count)};
    return l10n::message(arguments.at(0) + QStringLiteral(" hours ago"), QStringLiteral("hoursAgo"), arguments);
}

QString AppLocalizations::iHavePaid() const
{
    return l10n::message(QStringLiteral("I have paid"), QStringLiteral("iHavePaid"));
}

// Shown as "Pay now". pay() gives the shorter "Pay" under its own key, so the two captions can
// differ in length and tone in each table.
QString AppLocalizations::immediatelyPay() const
{
    return l10n::message(QStringLiteral("Pay now"), QStringLiteral("immediatelyPay"));
}

// "import" is a contextual keyword since C++20, which is why the method carries the underscore and
// the key doesn't. importFile() and importUrl() name the sources and need no such change.
QString AppLocalizations::import_() const
{
    return l10n::message(QStringLiteral("Import"), QStringLiteral("import"));
}

QString AppLocalizations::importFile() const
{
    return l10n::message(QStringLiteral("Import from file"), QStringLiteral("importFile"));
}

QString AppLocalizations::importUrl() const
{
    return l10n::message(QStringLiteral("Import from URL"), QStringLiteral("importUrl"));
}

QString AppLocalizations::inputNewPasswordAgain() const
{
    return l10n::message(QStringLiteral("Please input the new password again"), QStringLiteral("inputNewPasswordAgain"));
}

// Reports that the new password and its repetition differ. The comparison is the caller's; the
// text doesn't say which of the two fields is wrong, so it fits beside either one.
QString AppLocalizations::inputNewPasswordAgainError() const
{
    return l10n::message(QStringLiteral("Two input passwords do not match"), QStringLiteral("inputNewPasswordAgainError"));
}

QString AppLocalizations::inputReplyContent() const
{
    return l10n::message(QStringLiteral("Input reply content"), QStringLiteral("inputReplyContent"));
}

QString AppLocalizations::interval() const
{
    return l10n::message(QStringLiteral("Interval"), QStringLiteral("interval"));
}

QString AppLocalizations::intranetIP() const
{
    return l10n::message(QStringLiteral("Intranet IP"), QStringLiteral("intranetIP"));
}

QString AppLocalizations::invalidSubscription() const
{
    return l10n::message(QStringLiteral("Invalid subscription"), QStringLiteral("invalidSubscription"));
}

QString AppLocalizations::inviteCodeAutoFilled() const
{
    return l10n::message(QStringLiteral("Invite code auto-filled"), QStringLiteral("inviteCodeAutoFilled"));
}

// The version with "(optional)". It has to agree with the check on submit: where registration
// demands a code, inviteCodeInputRequired() is the right label, and its Desc text drops "(if any)"
// for the same reason. Mixing the two sets would mislead the user.
QString AppLocalizations::inviteCodeInput() const
{
    return l10n::message(QStringLiteral("Invitation code (optional)"), QStringLiteral("inviteCodeInput"));
}

QString AppLocalizations::inviteCodeInputDesc() const
{
    return l10n::message(QStringLiteral("Please input the invitation code (if any)"), QStringLiteral("inviteCodeInputDesc"));
}

// The counterpart for a mandatory code. The word "required" is part of the text only and enforces
// nothing, so the caller still has to refuse an empty field.
QString AppLocalizations::inviteCodeInputRequired() const
{
    return l10n::message(QStringLiteral("Invitation code (required)"), QStringLiteral("inviteCodeInputRequired"));
}

QString AppLocalizations::inviteCodeInputRequiredDesc() const
{
    return l10n::message(QStringLiteral("Please input the invitation code"), QStringLiteral("inviteCodeInputRequiredDesc"));
}

QString AppLocalizations::inviteCodeList() const
{
    return l10n::message(QStringLiteral("Invite Code List"), QStringLiteral("inviteCodeList"));
}

QString AppLocalizations::inviteCodeManagement() const
{
    return l10n::message(QStringLiteral("Invite management"), QStringLiteral("inviteCodeManagement"));
}

QString AppLocalizations::inviteCount() const
{
    return l10n::message(QStringLiteral("Invite Count"), QStringLiteral("inviteCount"));
}

QString AppLocalizations::inviteStatistics() const
{
    return l10n::message(QStringLiteral("Invite Statistics"), QStringLiteral("inviteStatistics"));
}

QString AppLocalizations::ipcidr() const
{
    return l10n::message(QStringLiteral("Ipcidr"), QStringLiteral("ipcidr"));
}

QString AppLocalizations::ipv6Desc() const
{
    return l10n::message(QStringLiteral("When turned on it will be able to receive IPv6 traffic"), QStringLiteral("ipv6Desc"));
}

QString AppLocalizations::joinGroup() const
{
    return l10n::message(QStringLiteral("Join group"), QStringLiteral("joinGroup"));
}

QString AppLocalizations::joinUs() const
{
    return l10n::message(QStringLiteral("Join us, start your network management journey"), QStringLiteral("joinUs"));
}

// Takes no count and so covers the span for which minutesAgo() would give "0 minutes ago". The
// limit between the two isn't set here; a caller that divides seconds by 60 can use this text when
// the result is 0.
QString AppLocalizations::justNow() const
{
    return l10n::message(QStringLiteral("Just now"), QStringLiteral("justNow"));
}

QString AppLocalizations::keepAliveIntervalDesc() const
{
    return l10n::message(QStringLiteral("Tcp keep alive interval"), QStringLiteral("keepAliveIntervalDesc"));
}

QString AppLocalizations::key() const
{
    return l10n::message(QStringLiteral("Key"), QStringLiteral("key"));
}

QString AppLocalizations::knowledgeCenter() const
{
    return l10n::message(QStringLiteral("Knowledge Center"), QStringLiteral("knowledgeCenter"));
}

QString AppLocalizations::knowledgeDetail() const
{
    return l10n::message(QStringLiteral("Knowledge Detail"), QStringLiteral("knowledgeDetail"));
}

QString AppLocalizations::language() const
{
    return l10n::message(QStringLiteral("Language"), QStringLiteral("language"));
}

QString AppLocalizations::latencyTest() const
{
    return l10n::message(QStringLiteral("Latency test"), QStringLiteral("latencyTest"));
}

QString AppLocalizations::light() const
{
    return l10n::message(QStringLiteral("Light"), QStringLiteral("light"));
}

QString AppLocalizations::listen() const
{
    return l10n::message(QStringLiteral("Listen"), QStringLiteral("listen"));
}

QString AppLocalizations::loadTest() const
{
    return l10n::message(QStringLiteral("Load test"), QStringLiteral("loadTest"));
}

QString AppLocalizations::loadUserInfoFailed() const
{
    return l10n::message(QStringLiteral("Failed to load user info"), QStringLiteral("loadUserInfoFailed"));
}

QString AppLocalizations::loading() const
{
    return l10n::message(QStringLiteral("Loading..."), QStringLiteral("loading"));
}

QString AppLocalizations::loadingConfig() const
{
    return l10n::message(QStringLiteral("Loading config..."), QStringLiteral("loadingConfig"));
}

// The same English words also stand under the key of lodingFailed(). The two are separate entries,
// so a table may translate them differently or hold only one. A correction to the wording has to
// be made in both.
QString AppLocalizations::loadingFailed() const
{
    return l10n::message(QStringLiteral("Loading failed"), QStringLiteral("loadingFailed"));
}

// Accessor and key share this spelling, and it counts as an identifier: changing the key string
// alone would look up the entry of loadingFailed() instead. Callers that use this name depend on
// it as well.
QString AppLocalizations::lodingFailed() const
{
    return l10n::message(QStringLiteral("Loading failed"), QStringLiteral("lodingFailed"));
}

// The singular "Log" and the plural of logs() are two keys, so a table can choose between an entry
// and a list. Inside this class the name also hides the mathematical log() for unqualified calls.
QString AppLocalizations::log() const
{
    return l10n::message(QStringLiteral("Log"), QStringLiteral("log"));
}

QString AppLocalizations::logLevel() const
{
    return l10n::message(QStringLiteral("LogLevel"), QStringLiteral("logLevel"));
}

QString AppLocalizations::logcat() const
{
    return l10n::message(QStringLiteral("Logcat"), QStringLiteral("logcat"));
}

// Describes what switching the setting off does, not what it is for. When the meaning of the
// switch is reversed, the sentence has to be turned round as well.
QString AppLocalizations::logcatDesc() const
{
    return l10n::message(QStringLiteral("Disabling will hide the log entry"), QStringLiteral("logcatDesc"));
}

QString AppLocalizations::login() const
{
    return l10n::message(QStringLiteral("Login"), QStringLiteral("login"));
}

QString AppLocalizations::loginStatusExpired() const
{
    return l10n::message(QStringLiteral("Login status has expired, please log in again"), QStringLiteral("loginStatusExpired"));
}

QString AppLocalizations::logout() const
{
    return l10n::message(QStringLiteral("Logout"), QStringLiteral("logout"));
}

QString AppLocalizations::logoutConfirm() const
{
    return l10n::message(QStringLiteral("Are you sure you want to log out?"), QStringLiteral("logoutConfirm"));
}

QString AppLocalizations::logs() const
{
    return l10n::message(QStringLiteral("Logs"), QStringLiteral("logs"));
}

QString AppLocalizations::logsTest() const
{
    return l10n::message(QStringLiteral("Logs test"), QStringLiteral("logsTest"));
}

QString AppLocalizations::low() const
{
    return l10n::message(QStringLiteral("Low"), QStringLiteral("low"));
}

QString AppLocalizations::magnification() const
{
    return l10n::message(QStringLiteral("Magnification"), QStringLiteral("magnification"));
}

QString AppLocalizations::medium() const
{
    return l10n::message(QStringLiteral("Medium"), QStringLiteral("medium"));
}

QString AppLocalizations::messageTest() const
{
    return l10n::message(QStringLiteral("Message test"), QStringLiteral("messageTest"));
}

QString AppLocalizations::messageTestTip() const
{
    return l10n::message(QStringLiteral("This is a message."), QStringLiteral("messageTestTip"));
}

QString AppLocalizations::minimizeOnExit() const
{
    return l10n::message(QStringLiteral("Minimize on exit"), QStringLiteral("minimizeOnExit"));
}

QString AppLocalizations::minimizeOnExitDesc() const
{
    return l10n::message(QStringLiteral("Modify the default system exit event"), QStringLiteral("minimizeOnExitDesc"));
}

// Expects whole minutes: 90 seconds divided as integers by 60 give 1, and the text drops the rest.
// No limit is set upwards, so 75 reads "75 minutes ago" unless the caller moves on to hoursAgo().
QString AppLocalizations::minutesAgo(qint64 count) const
{
    const QStringList arguments{QString::number(count)};
    return l10n::message(arguments.at(0) + QStringLiteral(" minutes ago"), QStringLiteral("minutesAgo"), arguments);
}

QString AppLocalizations::mixedPort() const
{
    return l10n::message(QStringLiteral("Mixed Port"), QStringLiteral("mixedPort"));
}

QString AppLocalizations::month() const
{
    return l10n::message(QStringLiteral("Monthly"), QStringLiteral("month"));
}

// Same text as month(), which stands under its own key. Both mean the rhythm of payment and not a
// date, as the word "Monthly" shows; "month" alone would lead a translator to the wrong word.
QString AppLocalizations::monthPrice() const
{
    return l10n::message(QStringLiteral("Monthly"), QStringLiteral("monthPrice"));
}

// How many days make a month is decided where the count is formed. With 30 days to a month, 65
// days become 2 and the text reads "2 months ago"; this accessor sees only the 2.
QString AppLocalizations::monthsAgo(qint64 count) const
{
    const QStringList arguments{QString::number(count)};
    return l10n::message(arguments.at(0) + QStringLiteral(" months ago"), QStringLiteral("monthsAgo"), arguments);
}

QString AppLocalizations::more() const
{
    return l10n::message(QStringLiteral("More"), QStringLiteral("more"));
}

QString AppLocalizations::my() const
{
    return l10n::message(QStringLiteral("My"), QStringLiteral("my"));
}

QString AppLocalizations::myTickets() const
{
    return l10n::message(QStringLiteral("My tickets"), QStringLiteral("myTickets"));
}

QString AppLocalizations::name() const
{
    return l10n::message(QStringLiteral("Name"), QStringLiteral("name"));
}

QString AppLocalizations::nameserver() const
{
    return l10n::message(QStringLiteral("Nameserver"), QStringLiteral("nameserver"));
}

QString AppLocalizations::nameserverDesc() const
{
    return l10n::message(QStringLiteral("For resolving domain"), QStringLiteral("nameserverDesc"));
}

QString AppLocalizations::nameserverPolicy() const
{
    return l10n::message(QStringLiteral("Nameserver policy"), QStringLiteral("nameserverPolicy"));
}

QString AppLocalizations::nameserverPolicyDesc() const
{
    return l10n::message(QStringLiteral("Specify the corresponding nameserver policy"), QStringLiteral("nameserverPolicyDesc"));
}

QString AppLocalizations::network() const
{
    return l10n::message(QStringLiteral("Network"), QStringLiteral("network"));
}

QString AppLocalizations::networkConnectionFailed() const
{
    return l10n::message(QStringLiteral("Network connection failed, please check your network settings"), QStringLiteral("networkConnectionFailed"));
}

QString AppLocalizations::networkConnectionTimeout() const
{
    return l10n::message(QStringLiteral("Network connection timeout, please check your network and try again"), QStringLiteral("networkConnectionTimeout"));
}

QString AppLocalizations::networkDesc() const
{
    return l10n::message(QStringLiteral("Modify network-related settings"), QStringLiteral("networkDesc"));
}

QString AppLocalizations::networkRequestFailed() const
{
    return l10n::message(QStringLiteral("Network request failed"), QStringLiteral("networkRequestFailed"));
}

QString AppLocalizations::newPassword() const
{
    return l10n::message(QStringLiteral("New password"), QStringLiteral("newPassword"));
}

QString AppLocalizations::noAvailable() const
{
    return l10n::message(QStringLiteral("Not available"), QStringLiteral("noAvailable"));
}

QString AppLocalizations::noCommissionRecords() const
{
    return l10n::message(QStringLiteral("No Commission Records"), QStringLiteral("noCommissionRecords"));
}

QString AppLocalizations::noData() const
{
    return l10n::message(QStringLiteral("No data"), QStringLiteral("noData"));
}

// The shown word is "Infinite", for a subscription without an end date. It takes the place of a
// date, so it should not be followed by a unit or be handed to a text that expects a number of
// days.
QString AppLocalizations::noExpired() const
{
    return l10n::message(QStringLiteral("Infinite"), QStringLiteral("noExpired"));
}

QString AppLocalizations::noFoundSubscription() const
{
    return l10n::message(QStringLiteral("No found subscription"), QStringLiteral("noFoundSubscription"));
}

QString AppLocalizations::noInviteCode() const
{
    return l10n::message(QStringLiteral("No invitation code"), QStringLiteral("noInviteCode"));
}

QString AppLocalizations::noKnowledge() const
{
    return l10n::message(QStringLiteral("No knowledge available"), QStringLiteral("noKnowledge"));
}

QString AppLocalizations::noMessage() const
{
    return l10n::message(QStringLiteral("No message"), QStringLiteral("noMessage"));
}

QString AppLocalizations::noNetwork() const
{
    return l10n::message(QStringLiteral("No network"), QStringLiteral("noNetwork"));
}

QString AppLocalizations::noNodesAvailable() const
{
    return l10n::message(QStringLiteral("No nodes available"), QStringLiteral("noNodesAvailable"));
}

QString AppLocalizations::noNotice() const
{
    return l10n::message(QStringLiteral("No notice"), QStringLiteral("noNotice"));
}

QString AppLocalizations::noNoticeDesc() const
{
    return l10n::message(QStringLiteral("No available notice information"), QStringLiteral("noNoticeDesc"));
}

QString AppLocalizations::noOrderRecord() const
{
    return l10n::message(QStringLiteral("No order record"), QStringLiteral("noOrderRecord"));
}

QString AppLocalizations::noPaymentMethod() const
{
    return l10n::message(QStringLiteral("No payment method"), QStringLiteral("noPaymentMethod"));
}

// Speaks to a user who has no valid subscription and asks for a purchase. noPlanUse() means that
// there is no plan to offer, and planExpired() that there was one which ran out, so the three call
// for different next steps.
QString AppLocalizations::noPlan() const
{
    return l10n::message(QStringLiteral("You currently do not have a valid subscription package, please purchase after use"), QStringLiteral("noPlan"));
}

QString AppLocalizations::noPlanUse() const
{
    return l10n::message(QStringLiteral("No available plan"), QStringLiteral("noPlanUse"));
}

// Refuses a refresh without saying how long to wait. pleaseWaitSeconds() gives the remaining time
// and is more helpful where the caller knows it; refreshTooFrequent() and operationTooFrequent()
// ask for a later attempt in general words.
QString AppLocalizations::noRefresh() const
{
    return l10n::message(QStringLiteral("Do not refresh frequently"), QStringLiteral("noRefresh"));
}

QString AppLocalizations::noResolve() const
{
    return l10n::message(QStringLiteral("No resolve IP"), QStringLiteral("noResolve"));
}

QString AppLocalizations::noSubscription() const
{
    return l10n::message(QStringLiteral("No subscription"), QStringLiteral("noSubscription"));
}

QString AppLocalizations::noTicket() const
{
    return l10n::message(QStringLiteral("No ticket"), QStringLiteral("noTicket"));
}

QString AppLocalizations::noTrafficRecord() const
{
    return l10n::message(QStringLiteral("No traffic record"), QStringLiteral("noTrafficRecord"));
}

QString AppLocalizations::nodeSelection() const
{
    return l10n::message(QStringLiteral("Node selection"), QStringLiteral("nodeSelection"));
}

QString AppLocalizations::nodeTestCompleted() const
{
    return l10n::message(QStringLiteral("Node test completed"), QStringLiteral("nodeTestCompleted"));
}

// Written with a small letter, unlike most captions here, and so different from the "None" of
// subjectToPackageDescription(). Comparing a displayed text with "none" to detect an empty choice
// would fail in other languages; the value behind it should be compared.
QString AppLocalizations::none() const
{
    return l10n::message(QStringLiteral("none"), QStringLiteral("none"));
}

QString AppLocalizations::notSelectedTip() const
{
    return l10n::message(QStringLiteral("The current proxy group cannot be selected."), QStringLiteral("notSelectedTip"));
}

QString AppLocalizations::noticeCenter() const
{
    return l10n::message(QStringLiteral("Notice center"), QStringLiteral("noticeCenter"));
}

// Builds "No rules at the moment" from "rules", for an empty list. The subject follows "No ", so a
// plural noun with a small first letter reads best. It says that nothing is there now, not that
// something went wrong.
QString AppLocalizations::nullTip(const QString &subject) const
{
    const QStringList arguments{subject};
    return l10n::message(QStringLiteral("No ") + arguments.at(0) + QStringLiteral(" at the moment"), QStringLiteral("nullTip"), arguments);
}

// Names the field that was filled in wrongly: "Port" gives "Port must be a number". This check
// comes before portTip(), because a range can be tested only once the input has been read as a
// number.
QString AppLocalizations::numberTip(const QString &subject) const
{
    const QStringList arguments{subject};
    return l10n::message(arguments.at(0) + QStringLiteral(" must be a number"), QStringLiteral("numberTip"), arguments);
}

QString AppLocalizations::officialWebsite() const
{
    return l10n::message(QStringLiteral("Official website"), QStringLiteral("officialWebsite"));
}

QString AppLocalizations::oldPlanDeduction() const
{
    return l10n::message(QStringLiteral("Old plan deduction"), QStringLiteral("oldPlanDeduction"));
}

QString AppLocalizations::oneTime() const
{
    return l10n::message(QStringLiteral("One-time"), QStringLiteral("oneTime"));
}

QString AppLocalizations::oneTimePrice() const
{
    return l10n::message(QStringLiteral("One-time"), QStringLiteral("oneTimePrice"));
}

QString AppLocalizations::onlineCustomerService() const
{
    return l10n::message(QStringLiteral("Online customer service"), QStringLiteral("onlineCustomerService"));
}

QString AppLocalizations::onlyStatisticsProxy() const
{
    return l10n::message(QStringLiteral("Only statistics proxy"), QStringLiteral("onlyStatisticsProxy"));
}

QString AppLocalizations::onlyStatisticsProxyDesc() const
{
    return l10n::message(QStringLiteral("When turned on, only statistics proxy traffic"), QStringLiteral("onlyStatisticsProxyDesc"));
}

QString AppLocalizations::openConnect() const
{
    return l10n::message(QStringLiteral("Quick connect"), QStringLiteral("openConnect"));
}

// Ends in a colon without a space, unlike failedGetOrderInfo(). A caller that appends the reason
// has to put the space in itself, or "Failed to open payment page:" runs straight into it.
QString AppLocalizations::openPaymentPageFailed() const
{
    return l10n::message(QStringLiteral("Failed to open payment page:"), QStringLiteral("openPaymentPageFailed"));
}

QString AppLocalizations::openingService() const
{
    return l10n::message(QStringLiteral("Opening service"), QStringLiteral("openingService"));
}

QString AppLocalizations::operationTooFrequent() const
{
    return l10n::message(QStringLiteral("Operation too frequent, please try again later"), QStringLiteral("operationTooFrequent"));
}

QString AppLocalizations::options() const
{
    return l10n::message(QStringLiteral("Options"), QStringLiteral("options"));
}

QString AppLocalizations::orderAmount() const
{
    return l10n::message(QStringLiteral("Order Amount"), QStringLiteral("orderAmount"));
}

// Adds the advice to try again later, which cancelOrderFailed() leaves out. It suits a failure
// that may pass, such as a server that doesn't answer, and less an order that can no longer be
// cancelled.
QString AppLocalizations::orderCancelFailed() const
{
    return l10n::message(QStringLiteral("Order cancel failed, please try again later"), QStringLiteral("orderCancelFailed"));
}

QString AppLocalizations::orderCancelSuccess() const
{
    return l10n::message(QStringLiteral("Order canceled successfully"), QStringLiteral("orderCancelSuccess"));
}

QString AppLocalizations::orderCanceled() const
{
    return l10n::message(QStringLiteral("Order canceled"), QStringLiteral("orderCanceled"));
}

QString AppLocalizations::orderCompleted() const
{
    return l10n::message(QStringLiteral("Order completed, service opened"), QStringLiteral("orderCompleted"));
}

QString AppLocalizations::orderDeduction() const
{
    return l10n::message(QStringLiteral("Order deduction"), QStringLiteral("orderDeduction"));
}

QString AppLocalizations::orderInfo() const
{
    return l10n::message(QStringLiteral("Order information"), QStringLiteral("orderInfo"));
}

// Describes the stage between payment and activation: paid, with the service still being opened.
// orderCompleted() and paySuccess() say that the service is open, so showing one of them at this
// stage would be too early.
QString AppLocalizations::orderPaidSuccess() const
{
    return l10n::message(QStringLiteral("Order payment successful, opening service"), QStringLiteral("orderPaidSuccess"));
}

// The order exists but isn't paid. The key contains "Paid", so it is easily taken for the text of
// a paid order; orderPaidSuccess() is that one.
QString AppLocalizations::orderPaidWaiting() const
{
    return l10n::message(QStringLiteral("Order to be paid"), QStringLiteral("orderPaidWaiting"));
}

QString AppLocalizations::orderPayment() const
{
    return l10n::message(QStringLiteral("Order payment"), QStringLiteral("orderPayment"));
}

QString AppLocalizations::orderStatusUpdated() const
{
    return l10n::message(QStringLiteral("Order status updated"), QStringLiteral("orderStatusUpdated"));
}

QString AppLocalizations::orders() const
{
    return l10n::message(QStringLiteral("Orders"), QStringLiteral("orders"));
}

QString AppLocalizations::originalPrice() const
{
    return l10n::message(QStringLiteral("Original price"), QStringLiteral("originalPrice"));
}

QString AppLocalizations::other() const
{
    return l10n::message(QStringLiteral("Other"), QStringLiteral("other"));
}

QString AppLocalizations::outboundMode() const
{
    return l10n::message(QStringLiteral("Outbound mode"), QStringLiteral("outboundMode"));
}

QString AppLocalizations::overrideDns() const
{
    return l10n::message(QStringLiteral("Override Dns"), QStringLiteral("overrideDns"));
}

QString AppLocalizations::overrideDnsDesc() const
{
    return l10n::message(QStringLiteral("Turning it on will override the DNS options in the profile"), QStringLiteral("overrideDnsDesc"));
}

QString AppLocalizations::overrideScript() const
{
    return l10n::message(QStringLiteral("Override script"), QStringLiteral("overrideScript"));
}

QString AppLocalizations::packagePeriod() const
{
    return l10n::message(QStringLiteral("Package period"), QStringLiteral("packagePeriod"));
}

QString AppLocalizations::paidTime() const
{
    return l10n::message(QStringLiteral("Paid time: "), QStringLiteral("paidTime"));
}

QString AppLocalizations::palette() const
{
    return l10n::message(QStringLiteral("Palette"), QStringLiteral("palette"));
}

QString AppLocalizations::password() const
{
    return l10n::message(QStringLiteral("Password"), QStringLiteral("password"));
}

// The limit of 8 stands in the text and again in the name. It is only told to the user: the check
// in the caller has to use the same number, so that 8 characters pass and 7 don't.
QString AppLocalizations::passwordInputMustBeAtLeast8Characters() const
{
    return l10n::message(QStringLiteral("Password must be at least 8 characters"), QStringLiteral("passwordInputMustBeAtLeast8Characters"));
}

// A second limit beside the one of 8. By this wording 6 characters are enough and 5 are not. A
// form has to use the message that belongs to its own check, otherwise a password of 7 characters
// is refused with a reason that doesn't apply.
QString AppLocalizations::passwordLengthCannotBeLessThan6() const
{
    return l10n::message(QStringLiteral("Password length cannot be less than 6"), QStringLiteral("passwordLengthCannotBeLessThan6"));
}

QString AppLocalizations::paste() const
{
    return l10n::message(QStringLiteral("Paste"), QStringLiteral("paste"));
}

QString AppLocalizations::pay() const
{
    return l10n::message(QStringLiteral("Pay"), QStringLiteral("pay"));
}

QString AppLocalizations::paySuccess() const
{
    return l10n::message(QStringLiteral("Payment successful, service opened"), QStringLiteral("paySuccess"));
}

// Quotes the caption of iHavePaid() in single quotes and asks the user to click it again after
// paying. It fits when that button was pressed and the order is still found unpaid.
QString AppLocalizations::paymentConfirmDescription() const
{
    return l10n::message(QStringLiteral("Order to be paid, please complete the payment and click 'I have paid' again"), QStringLiteral("paymentConfirmDescription"));
}

QString AppLocalizations::paymentConfirmTitle() const
{
    return l10n::message(QStringLiteral("Payment confirmation"), QStringLiteral("paymentConfirmTitle"));
}

QString AppLocalizations::paymentFailed() const
{
    return l10n::message(QStringLiteral("Payment failed"), QStringLiteral("paymentFailed"));
}

QString AppLocalizations::paymentInstructions() const
{
    return l10n::message(QStringLiteral("Payment instructions"), QStringLiteral("paymentInstructions"));
}

// First of three numbered lines. The "1." is part of the text, so a list that adds its own numbers
// would show them twice. The 30 minutes are fixed in the sentence too and have to match the time
// after which orders are really cancelled.
QString AppLocalizations::paymentInstructions1() const
{
    return l10n::message(QStringLiteral("1.Please complete the payment within 30 minutes, otherwise the order will be automatically canceled"), QStringLiteral("paymentInstructions1"));
}

QString AppLocalizations::paymentInstructions2() const
{
    return l10n::message(QStringLiteral("2.After successful payment, the system will automatically activate the service"), QStringLiteral("paymentInstructions2"));
}

// Last of the numbered lines. The numbers are written out in each text, so showing the lines in
// another order or leaving one out breaks the count; a new line between them means renumbering in
// each table.
QString AppLocalizations::paymentInstructions3() const
{
    return l10n::message(QStringLiteral("3.If you encounter payment issues, please contact customer service for assistance"), QStringLiteral("paymentInstructions3"));
}

QString AppLocalizations::paymentSuccess() const
{
    return l10n::message(QStringLiteral("Payment successful, please wait for the subscription to be updated"), QStringLiteral("paymentSuccess"));
}

QString AppLocalizations::paymentTotal() const
{
    return l10n::message(QStringLiteral("Payment total"), QStringLiteral("paymentTotal"));
}

QString AppLocalizations::pendingCommission() const
{
    return l10n::message(QStringLiteral("Pending Commission"), QStringLiteral("pendingCommission"));
}

QString AppLocalizations::periodic() const
{
    return l10n::message(QStringLiteral("Periodic"), QStringLiteral("periodic"));
}

QString AppLocalizations::planContent() const
{
    return l10n::message(QStringLiteral("Plan content"), QStringLiteral("planContent"));
}

QString AppLocalizations::planDetail() const
{
    return l10n::message(QStringLiteral("Plan detail"), QStringLiteral("planDetail"));
}

QString AppLocalizations::planError() const
{
    return l10n::message(QStringLiteral("Your subscription status is abnormal, please check your plan"), QStringLiteral("planError"));
}

QString AppLocalizations::planExpired() const
{
    return l10n::message(QStringLiteral("Your subscription package has expired, please renew after use"), QStringLiteral("planExpired"));
}

QString AppLocalizations::plans() const
{
    return l10n::message(QStringLiteral("Plans"), QStringLiteral("plans"));
}

QString AppLocalizations::pleaseEnterScriptName() const
{
    return l10n::message(QStringLiteral("Please enter a script name"), QStringLiteral("pleaseEnterScriptName"));
}

QString AppLocalizations::pleaseInputAdminPassword() const
{
    return l10n::message(QStringLiteral("Please enter the admin password"), QStringLiteral("pleaseInputAdminPassword"));
}

QString AppLocalizations::pleaseInputAmount() const
{
    return l10n::message(QStringLiteral("Please input the amount"), QStringLiteral("pleaseInputAmount"));
}

QString AppLocalizations::pleaseInputCollectionAccount() const
{
    return l10n::message(QStringLiteral("Please input the collection account"), QStringLiteral("pleaseInputCollectionAccount"));
}

// For the case that both password fields still have to be filled. pleaseInputCurrentPassword() and
// pleaseInputNewPassword() name one field each, so testing for both being empty has to come first,
// or this text is never reached.
QString AppLocalizations::pleaseInputCurrentAndNewPassword() const
{
    return l10n::message(QStringLiteral("Please input the current and new password"), QStringLiteral("pleaseInputCurrentAndNewPassword"));
}

QString AppLocalizations::pleaseInputCurrentPassword() const
{
    return l10n::message(QStringLiteral("Please input the current password"), QStringLiteral("pleaseInputCurrentPassword"));
}

// Asks for a valid address, so it also fits an entry that was made but isn't accepted.
// pleaseInputYourEmail() and emailInput() only ask for one, and pleaseInputFullEmail() is aimed at
// an entry that is incomplete.
QString AppLocalizations::pleaseInputEmail() const
{
    return l10n::message(QStringLiteral("Please enter a valid email address"), QStringLiteral("pleaseInputEmail"));
}

QString AppLocalizations::pleaseInputEmailCode() const
{
    return l10n::message(QStringLiteral("Please input the email code"), QStringLiteral("pleaseInputEmailCode"));
}

QString AppLocalizations::pleaseInputFullEmail() const
{
    return l10n::message(QStringLiteral("Please input the full email address"), QStringLiteral("pleaseInputFullEmail"));
}

QString AppLocalizations::pleaseInputGiftCardCode() const
{
    return l10n::message(QStringLiteral("Please input the gift card code"), QStringLiteral("pleaseInputGiftCardCode"));
}

QString AppLocalizations::pleaseInputNewPassword() const
{
    return l10n::message(QStringLiteral("Please input the new password"), QStringLiteral("pleaseInputNewPassword"));
}

QString AppLocalizations::pleaseInputPassword() const
{
    return l10n::message(QStringLiteral("Please input password"), QStringLiteral("pleaseInputPassword"));
}

QString AppLocalizations::pleaseInputTicketContent() const
{
    return l10n::message(QStringLiteral("Please input the ticket content"), QStringLiteral("pleaseInputTicketContent"));
}

QString AppLocalizations::pleaseInputTicketTitle() const
{
    return l10n::message(QStringLiteral("Please input the ticket title"), QStringLiteral("pleaseInputTicketTitle"));
}

QString AppLocalizations::pleaseInputYourEmail() const
{
    return l10n::message(QStringLiteral("Please input your email"), QStringLiteral("pleaseInputYourEmail"));
}

// The waiting time goes in as a whole number of seconds: 5 gives "Please wait 5 seconds before
// refreshing". A remaining time in milliseconds has to be divided first, and rounding it up avoids
// showing 0 while the wait is still on.
QString AppLocalizations::pleaseWaitSeconds(qint64 waitSeconds) const
{
    const QStringList arguments{QString::number(waitSeconds)};
    return l10n::message(QStringLiteral("Please wait ") + arguments.at(0) + QStringLiteral(" seconds before refreshing"), QStringLiteral("pleaseWaitSeconds"), arguments);
}

QString AppLocalizations::port() const
{
    return l10n::message(QStringLiteral("Port"), QStringLiteral("port"));
}

// Asks for another port without naming the clash. It belongs to a port that is valid in itself but
// already taken; one outside the permitted range is the case for portTip().
QString AppLocalizations::portConflictTip() const
{
    return l10n::message(QStringLiteral("Please enter a different port"), QStringLiteral("portConflictTip"));
}

// The subject is the name of the port field: "Mixed Port" gives "Mixed Port must be between 1024
// and 49151".
QString AppLocalizations::portTip(const QString &subject) const
{
    const QStringList arguments{subject};
    // 1024 and 49151 are the ends of the registered port range: below lie the system ports, above
    // it the dynamic ones. The numbers are fixed in the sentence, so the caller's check has to use
    // the same ends; by this wording 1023 is refused, and 49152 as well.
    return l10n::message(arguments.at(0) + QStringLiteral(" must be between 1024 and 49151"), QStringLiteral("portTip"), arguments);
}

QString AppLocalizations::preferH3Desc() const
{
    return l10n::message(QStringLiteral("Prioritize the use of DOH's http/3"), QStringLiteral("preferH3Desc"));
}

QString AppLocalizations::priority() const
{
    return l10n::message(QStringLiteral("Priority"), QStringLiteral("priority"));
}

QString AppLocalizations::proxies() const
{
    return l10n::message(QStringLiteral("Proxies"), QStringLiteral("proxies"));
}

QString AppLocalizations::proxyGroup() const
{
    return l10n::message(QStringLiteral("Proxy group"), QStringLiteral("proxyGroup"));
}

QString AppLocalizations::proxyNameserver() const
{
    return l10n::message(QStringLiteral("Proxy nameserver"), QStringLiteral("proxyNameserver"));
}

QString AppLocalizations::proxyNameserverDesc() const
{
    return l10n::message(QStringLiteral("Domain for resolving proxy nodes"), QStringLiteral("proxyNameserverDesc"));
}

QString AppLocalizations::pureBlackMode() const
{
    return l10n::message(QStringLiteral("Pure black mode"), QStringLiteral("pureBlackMode"));
}

QString AppLocalizations::qrcode() const
{
    return l10n::message(QStringLiteral("QR code"), QStringLiteral("qrcode"));
}

QString AppLocalizations::quarter() const
{
    return l10n::message(QStringLiteral("Quarterly"), QStringLiteral("quarter"));
}

QString AppLocalizations::quarterPrice() const
{
    return l10n::message(QStringLiteral("Quarterly"), QStringLiteral("quarterPrice"));
}

QString AppLocalizations::redeem() const
{
    return l10n::message(QStringLiteral("Redeem"), QStringLiteral("redeem"));
}

QString AppLocalizations::redeemGiftCard() const
{
    return l10n::message(QStringLiteral("Redeem gift card"), QStringLiteral("redeemGiftCard"));
}

QString AppLocalizations::redeemGiftCardSuccess() const
{
    return l10n::message(QStringLiteral("Redeem gift card successfully"), QStringLiteral("redeemGiftCardSuccess"));
}

QString AppLocalizations::redirPort() const
{
    return l10n::message(QStringLiteral("Redir Port"), QStringLiteral("redirPort"));
}

QString AppLocalizations::redirectingToPayment() const
{
    return l10n::message(QStringLiteral("Redirecting to payment page, please complete the payment in the browser"), QStringLiteral("redirectingToPayment"));
}

// Small first letter, as in undo(), whereas cut(), copy() and paste() begin with a capital. A menu
// that shows all five has to adjust the letters itself or live with the difference; the key stays
// "redo" either way.
QString AppLocalizations::redo() const
{
    return l10n::message(QStringLiteral("redo"), QStringLiteral("redo"));
}

QString AppLocalizations::refresh() const
{
    return l10n::message(QStringLiteral("Refresh"), QStringLiteral("refresh"));
}

// Takes the reason as an argument, unlike failedGetOrderInfo(), to which the caller appends it.
// The table texts can therefore put the reason where their grammar wants it. Appending it once
// more outside would show it twice.
QString AppLocalizations::refreshFailed(const QString &error) const
{
    const QStringList arguments{error};
    // The reason closes the English sentence: "timeout" gives "Refresh failed: timeout". An empty
    // reason leaves the colon and the space at the end, and a reason in another language is
    // inserted without translation.
    return l10n::message(QStringLiteral("Refresh failed: ") + arguments.at(0), QStringLiteral("refreshFailed"), arguments);
}

QString AppLocalizations::refreshSuccess() const
{
    return l10n::message(QStringLiteral("Refresh successful"), QStringLiteral("refreshSuccess"));
}

QString AppLocalizations::refreshTooFrequent() const
{
    return l10n::message(QStringLiteral("Refresh too frequent, please try again later"), QStringLiteral("refreshTooFrequent"));
}

// "register" is still a reserved word in C++, though it has lost its old meaning, so the bare name
// would not compile. The key has no underscore. registerAccount() is the longer wording for the
// same step.
QString AppLocalizations::register_() const
{
    return l10n::message(QStringLiteral("Register"), QStringLiteral("register"));
}

QString AppLocalizations::registerAccount() const
{
    return l10n::message(QStringLiteral("Register account"), QStringLiteral("registerAccount"));
}

// The day count arrives as text and not as a number, unlike in daysAgo(), so the caller formats
// it: "3" gives "Remaining 3 days,renew now". An int has to go through QString::number() first. In
// spite of "Prefix" in the name, the result is a whole sentence and needs nothing appended.
QString AppLocalizations::remainingDaysPrefix(const QString &dayCount) const
{
    const QStringList arguments{dayCount};
    return l10n::message(QStringLiteral("Remaining ") + arguments.at(0) + QStringLiteral(" days,renew now"), QStringLiteral("remainingDaysPrefix"), arguments);
}

QString AppLocalizations::rememberMe() const
{
    return l10n::message(QStringLiteral("Remember me"), QStringLiteral("rememberMe"));
}

QString AppLocalizations::rememberPassword() const
{
    return l10n::message(QStringLiteral("Remember password?"), QStringLiteral("rememberPassword"));
}

QString AppLocalizations::renewPlan() const
{
    return l10n::message(QStringLiteral("Renew Plan"), QStringLiteral("renewPlan"));
}

QString AppLocalizations::renewSubscription() const
{
    return l10n::message(QStringLiteral("Renew subscription"), QStringLiteral("renewSubscription"));
}

// Warns that renewing doesn't refill the traffic at once, and names a fixed rhythm of 30 days.
// That number is part of the text; if the rhythm changes, the sentence has to be edited under this
// key in each table.
QString AppLocalizations::renewalTrafficNotice() const
{
    return l10n::message(QStringLiteral("Renewal does not reset traffic immediately. Traffic is issued every 30 days. If you run out of traffic, please purchase a higher traffic plan!"), QStringLiteral("renewalTrafficNotice"));
}

QString AppLocalizations::replyFailed() const
{
    return l10n::message(QStringLiteral("Failed to reply"), QStringLiteral("replyFailed"));
}

QString AppLocalizations::requestTimeout() const
{
    return l10n::message(QStringLiteral("Request timeout, please check your network connection and try again"), QStringLiteral("requestTimeout"));
}

QString AppLocalizations::reset() const
{
    return l10n::message(QStringLiteral("Reset"), QStringLiteral("reset"));
}

// Sets the limits of the reset package: the subscription doesn't get longer, and the traffic holds
// for the current month. It should be read before paying, since both points bear on whether to
// buy.
QString AppLocalizations::resetPackageNotice() const
{
    return l10n::message(QStringLiteral("Traffic reset package does not extend subscription time, and traffic is only valid for the current month. If the current plan's traffic does not meet your needs, please purchase a higher traffic plan!"), QStringLiteral("resetPackageNotice"));
}

// Makes sense only when the page really has unsaved changes, because it says so. Without changes,
// resetTip() asks for confirmation and makes no such claim.
QString AppLocalizations::resetPageChangesTip() const
{
    return l10n::message(QStringLiteral("The current page has changes, confirm reset?"), QStringLiteral("resetPageChangesTip"));
}

QString AppLocalizations::resetPassword() const
{
    return l10n::message(QStringLiteral("Reset password"), QStringLiteral("resetPassword"));
}

QString AppLocalizations::resetPasswordDesc() const
{
    return l10n::message(QStringLiteral("Reset your password to regain account access"), QStringLiteral("resetPasswordDesc"));
}

QString AppLocalizations::resetPasswordSuccess() const
{
    return l10n::message(QStringLiteral("Password reset successfully, please login again"), QStringLiteral("resetPasswordSuccess"));
}

// Stands among the price keys but has no partner without the ending: reset() is the word for a
// button and not a billing period. Cutting "Price" off a key to reach the plain period name
// therefore fails here.
QString AppLocalizations::resetPrice() const
{
    return l10n::message(QStringLiteral("Reset-traffic"), QStringLiteral("resetPrice"));
}

QString AppLocalizations::resetTip() const
{
    return l10n::message(QStringLiteral("Make sure to reset"), QStringLiteral("resetTip"));
}

QString AppLocalizations::resources() const
{
    return l10n::message(QStringLiteral("Resources"), QStringLiteral("resources"));
}

QString AppLocalizations::respectRules() const
{
    return l10n::message(QStringLiteral("Respect rules"), QStringLiteral("respectRules"));
}

// proxy-server-nameserver is the name of a configuration entry and not prose. It has to stay
// letter for letter in each language, or the user can't find the entry that the sentence asks for.
QString AppLocalizations::respectRulesDesc() const
{
    return l10n::message(QStringLiteral("DNS connection following rules, need to configure proxy-server-nameserver"), QStringLiteral("respectRulesDesc"));
}

QString AppLocalizations::restartCoreTip() const
{
    return l10n::message(QStringLiteral("Are you sure you want to restart the core?"), QStringLiteral("restartCoreTip"));
}

QString AppLocalizations::retrievePassword() const
{
    return l10n::message(QStringLiteral("Retrieve password"), QStringLiteral("retrievePassword"));
}

QString AppLocalizations::retry() const
{
    return l10n::message(QStringLiteral("Retry"), QStringLiteral("retry"));
}

// Both numbers have the same type, so the compiler doesn't notice if they are exchanged. The
// running attempt comes first and the limit second: 2 and 5 give "Retry (2/5)", while 5 and 2
// would give "Retry (5/2)".
QString AppLocalizations::retryWithCount(qint64 attempt, qint64 maxAttempts) const
{
    // The order in this list is what a table text relies on: entry 0 is the attempt, entry 1 the
    // limit. Changing it would turn the numbers round in the translations as well as in the
    // English line.
    const QStringList arguments{QString::number(attempt), QString::number(maxAttempts)};
    // Nothing here adds 1 or compares the two numbers. A caller that counts from 0 shows "(0/5)"
    // for its first attempt, so it has to pass the count as the user should read it.
    return l10n::message(QStringLiteral("Retry (") + arguments.at(0) + QStringLiteral("/") + arguments.at(1) + QStringLiteral(")"), QStringLiteral("retryWithCount"), arguments);
}

// Shown as "Smart", while the key and the name say "rule". A search for the visible word leads
// here only through the text. ruleName() and ruleTarget() keep the word "Rule", so the rewording
// concerns this one choice and not rules in general.
QString AppLocalizations::rule() const
{
    return l10n::message(QStringLiteral("Smart"), QStringLiteral("rule"));
}

QString AppLocalizations::ruleName() const
{
    return l10n::message(QStringLiteral("Rule name"), QStringLiteral("ruleName"));
}

QString AppLocalizations::ruleTarget() const
{
    return l10n::message(QStringLiteral("Rule target"), QStringLiteral("ruleTarget"));
}

QString AppLocalizations::sale() const
{
    return l10n::message(QStringLiteral("Sale"), QStringLiteral("sale"));
}

QString AppLocalizations::saleBack() const
{
    return l10n::message(QStringLiteral("Sale back"), QStringLiteral("saleBack"));
}

QString AppLocalizations::salesmartlyConfigFormatError() const
{
    return l10n::message(QStringLiteral("Salesmartly configuration format error"), QStringLiteral("salesmartlyConfigFormatError"));
}

QString AppLocalizations::save() const
{
    return l10n::message(QStringLiteral("Save"), QStringLiteral("save"));
}

QString AppLocalizations::saveChanges() const
{
    return l10n::message(QStringLiteral("Do you want to save the changes?"), QStringLiteral("saveChanges"));
}

QString AppLocalizations::scancodetopay() const
{
    return l10n::message(QStringLiteral("After scanning the QR code, click \"I have paid\""), QStringLiteral("scancodetopay"));
}

QString AppLocalizations::script() const
{
    return l10n::message(QStringLiteral("Script"), QStringLiteral("script"));
}

QString AppLocalizations::search() const
{
    return l10n::message(QStringLiteral("Search"), QStringLiteral("search"));
}

QString AppLocalizations::seconds() const
{
    return l10n::message(QStringLiteral("Seconds"), QStringLiteral("seconds"));
}

QString AppLocalizations::selectAll() const
{
    return l10n::message(QStringLiteral("Select all"), QStringLiteral("selectAll"));
}

QString AppLocalizations::selectPaymentMethod() const
{
    return l10n::message(QStringLiteral("Select payment method"), QStringLiteral("selectPaymentMethod"));
}

QString AppLocalizations::selectPricePeriod() const
{
    return l10n::message(QStringLiteral("Select price period"), QStringLiteral("selectPricePeriod"));
}

QString AppLocalizations::send() const
{
    return l10n::message(QStringLiteral("Send"), QStringLiteral("send"));
}

QString AppLocalizations::serverResponseTimeout() const
{
    return l10n::message(QStringLiteral("Server response timeout, please try again later"), QStringLiteral("serverResponseTimeout"));
}

QString AppLocalizations::settings() const
{
    return l10n::message(QStringLiteral("Settings"), QStringLiteral("settings"));
}

QString AppLocalizations::show() const
{
    return l10n::message(QStringLiteral("Show"), QStringLiteral("show"));
}

QString AppLocalizations::silentLaunch() const
{
    return l10n::message(QStringLiteral("SilentLaunch"), QStringLiteral("silentLaunch"));
}

QString AppLocalizations::silentLaunchDesc() const
{
    return l10n::message(QStringLiteral("Start in the background"), QStringLiteral("silentLaunchDesc"));
}

QString AppLocalizations::socksPort() const
{
    return l10n::message(QStringLiteral("Socks Port"), QStringLiteral("socksPort"));
}

QString AppLocalizations::sourceIp() const
{
    return l10n::message(QStringLiteral("Source IP"), QStringLiteral("sourceIp"));
}

QString AppLocalizations::stackMode() const
{
    return l10n::message(QStringLiteral("Stack mode"), QStringLiteral("stackMode"));
}

QString AppLocalizations::status() const
{
    return l10n::message(QStringLiteral("Status"), QStringLiteral("status"));
}

// The general key hides that this is about name resolution: the sentence says that the system DNS
// takes over when the switch is off. It explains one particular switch and can't serve as an
// explanation for other uses of status().
QString AppLocalizations::statusDesc() const
{
    return l10n::message(QStringLiteral("System DNS will be used when turned off"), QStringLiteral("statusDesc"));
}

// A single word, "None", stands for a description that a plan doesn't have. It is display text, so
// it should be put in only when showing the plan and not be stored as the plan's description.
QString AppLocalizations::subjectToPackageDescription() const
{
    return l10n::message(QStringLiteral("None"), QStringLiteral("subjectToPackageDescription"));
}

QString AppLocalizations::submit() const
{
    return l10n::message(QStringLiteral("Submit"), QStringLiteral("submit"));
}

QString AppLocalizations::switchCategory() const
{
    return l10n::message(QStringLiteral("Please try switching to another category"), QStringLiteral("switchCategory"));
}

QString AppLocalizations::sync() const
{
    return l10n::message(QStringLiteral("Sync"), QStringLiteral("sync"));
}

QString AppLocalizations::system() const
{
    return l10n::message(QStringLiteral("System"), QStringLiteral("system"));
}

QString AppLocalizations::systemProxy() const
{
    return l10n::message(QStringLiteral("System proxy"), QStringLiteral("systemProxy"));
}

QString AppLocalizations::systemProxyDesc() const
{
    return l10n::message(QStringLiteral("Attach HTTP proxy to VpnService"), QStringLiteral("systemProxyDesc"));
}

QString AppLocalizations::tabAnimation() const
{
    return l10n::message(QStringLiteral("Tab animation"), QStringLiteral("tabAnimation"));
}

QString AppLocalizations::tabAnimationDesc() const
{
    return l10n::message(QStringLiteral("Effective only in mobile view"), QStringLiteral("tabAnimationDesc"));
}

QString AppLocalizations::tcpConcurrent() const
{
    return l10n::message(QStringLiteral("TCP concurrent"), QStringLiteral("tcpConcurrent"));
}

QString AppLocalizations::tcpConcurrentDesc() const
{
    return l10n::message(QStringLiteral("Enabling it will allow TCP concurrency"), QStringLiteral("tcpConcurrentDesc"));
}

QString AppLocalizations::testUrl() const
{
    return l10n::message(QStringLiteral("Test url"), QStringLiteral("testUrl"));
}

QString AppLocalizations::testingNodeLatency() const
{
    return l10n::message(QStringLiteral("Testing node latency..."), QStringLiteral("testingNodeLatency"));
}

QString AppLocalizations::textScale() const
{
    return l10n::message(QStringLiteral("Text Scaling"), QStringLiteral("textScale"));
}

QString AppLocalizations::theme() const
{
    return l10n::message(QStringLiteral("Theme"), QStringLiteral("theme"));
}

QString AppLocalizations::themeColor() const
{
    return l10n::message(QStringLiteral("Theme color"), QStringLiteral("themeColor"));
}

QString AppLocalizations::themeDesc() const
{
    return l10n::message(QStringLiteral("Set dark mode,adjust the color"), QStringLiteral("themeDesc"));
}

QString AppLocalizations::themeMode() const
{
    return l10n::message(QStringLiteral("Theme mode"), QStringLiteral("themeMode"));
}

QString AppLocalizations::thinkAgain() const
{
    return l10n::message(QStringLiteral("Think again"), QStringLiteral("thinkAgain"));
}

QString AppLocalizations::threeYear() const
{
    return l10n::message(QStringLiteral("Three-yearly"), QStringLiteral("threeYear"));
}

QString AppLocalizations::threeYearPrice() const
{
    return l10n::message(QStringLiteral("Three-yearly"), QStringLiteral("threeYearPrice"));
}

QString AppLocalizations::ticketClosed() const
{
    return l10n::message(QStringLiteral("Ticket closed"), QStringLiteral("ticketClosed"));
}

QString AppLocalizations::ticketContent() const
{
    return l10n::message(QStringLiteral("Ticket content"), QStringLiteral("ticketContent"));
}

QString AppLocalizations::ticketCreatedSuccessfully() const
{
    return l10n::message(QStringLiteral("Ticket created successfully"), QStringLiteral("ticketCreatedSuccessfully"));
}

QString AppLocalizations::ticketDetail() const
{
    return l10n::message(QStringLiteral("Ticket detail"), QStringLiteral("ticketDetail"));
}

QString AppLocalizations::ticketTitle() const
{
    return l10n::message(QStringLiteral("Ticket title"), QStringLiteral("ticketTitle"));
}

QString AppLocalizations::timeError() const
{
    return l10n::message(QStringLiteral("Time error"), QStringLiteral("timeError"));
}

QString AppLocalizations::tip() const
{
    return l10n::message(QStringLiteral("tip"), QStringLiteral("tip"));
}

// The middle case between remainingDaysPrefix() and alreadyExpired(): the end falls on the present
// day. Without it, a count of 0 would read "Remaining 0 days,renew now". Like alreadyExpired(), it
// takes no argument.
QString AppLocalizations::todayExpired() const
{
    return l10n::message(QStringLiteral("Today expired, renew now"), QStringLiteral("todayExpired"));
}

QString AppLocalizations::tools() const
{
    return l10n::message(QStringLiteral("Tools"), QStringLiteral("tools"));
}

QString AppLocalizations::total() const
{
    return l10n::message(QStringLiteral("Total"), QStringLiteral("total"));
}

QString AppLocalizations::totalCommission() const
{
    return l10n::message(QStringLiteral("Total Commission"), QStringLiteral("totalCommission"));
}

QString AppLocalizations::tproxyPort() const
{
    return l10n::message(QStringLiteral("Tproxy Port"), QStringLiteral("tproxyPort"));
}

QString AppLocalizations::tradeNo() const
{
    return l10n::message(QStringLiteral("Trade number"), QStringLiteral("tradeNo"));
}

QString AppLocalizations::traffic() const
{
    return l10n::message(QStringLiteral("Traffic"), QStringLiteral("traffic"));
}

QString AppLocalizations::trafficDetail() const
{
    return l10n::message(QStringLiteral("Traffic detail"), QStringLiteral("trafficDetail"));
}

QString AppLocalizations::trafficLimit() const
{
    return l10n::message(QStringLiteral("Traffic limit"), QStringLiteral("trafficLimit"));
}

// Expects a number of days as text and not a date, despite its name: "12" gives "Traffic will
// reset in 12 days". A formatted date would produce a sentence that makes no sense, and an empty
// string leaves a gap where the number belongs.
QString AppLocalizations::trafficResetDate(const QString &dayCount) const
{
    const QStringList arguments{dayCount};
    return l10n::message(QStringLiteral("Traffic will reset in ") + arguments.at(0) + QStringLiteral(" days"), QStringLiteral("trafficResetDate"), arguments);
}

QString AppLocalizations::trafficUsage() const
{
    return l10n::message(QStringLiteral("Traffic usage"), QStringLiteral("trafficUsage"));
}

QString AppLocalizations::transfer() const
{
    return l10n::message(QStringLiteral("Transfer"), QStringLiteral("transfer"));
}

QString AppLocalizations::transferFailed() const
{
    return l10n::message(QStringLiteral("Transfer failed"), QStringLiteral("transferFailed"));
}

QString AppLocalizations::transferSuccess() const
{
    return l10n::message(QStringLiteral("Transfer success"), QStringLiteral("transferSuccess"));
}

QString AppLocalizations::transferToBalance() const
{
    return l10n::message(QStringLiteral("Transfer to balance"), QStringLiteral("transferToBalance"));
}

QString AppLocalizations::tryAgainGetConfig() const
{
    return l10n::message(QStringLiteral("Try again to get config"), QStringLiteral("tryAgainGetConfig"));
}

QString AppLocalizations::tun() const
{
    return l10n::message(QStringLiteral("TUN"), QStringLiteral("tun"));
}

// Tells of a condition and doesn't test it: without administrator rights the caller still has to
// notice that the setting has no effect. The sentence starts with a small letter, which matters if
// it is set as a line of its own.
QString AppLocalizations::tunDesc() const
{
    return l10n::message(QStringLiteral("only effective in administrator mode"), QStringLiteral("tunDesc"));
}

QString AppLocalizations::twoYear() const
{
    return l10n::message(QStringLiteral("Two-yearly"), QStringLiteral("twoYear"));
}

QString AppLocalizations::twoYearPrice() const
{
    return l10n::message(QStringLiteral("Two-yearly"), QStringLiteral("twoYearPrice"));
}

QString AppLocalizations::unableToOpenLink() const
{
    return l10n::message(QStringLiteral("Unable to open link"), QStringLiteral("unableToOpenLink"));
}

QString AppLocalizations::undo() const
{
    return l10n::message(QStringLiteral("undo"), QStringLiteral("undo"));
}

QString AppLocalizations::unifiedDelay() const
{
    return l10n::message(QStringLiteral("Unified delay"), QStringLiteral("unifiedDelay"));
}

QString AppLocalizations::unifiedDelayDesc() const
{
    return l10n::message(QStringLiteral("Remove extra delays such as handshaking"), QStringLiteral("unifiedDelayDesc"));
}

QString AppLocalizations::unknownLinkType() const
{
    return l10n::message(QStringLiteral("Unknown link type"), QStringLiteral("unknownLinkType"));
}

// The way out for a billing period that matches none of the known ones, from monthPrice() to
// resetPrice(). Showing it keeps a new period sent by a server readable, whereas an unmatched raw
// value would reach the user untranslated.
QString AppLocalizations::unknownPeriod() const
{
    return l10n::message(QStringLiteral("Unknown period"), QStringLiteral("unknownPeriod"));
}

// Shown as plain "Unknown", without saying what isn't known, unlike unknownPeriod() and
// unknownTime(). It therefore needs a heading such as status() beside it.
QString AppLocalizations::unknownStatus() const
{
    return l10n::message(QStringLiteral("Unknown"), QStringLiteral("unknownStatus"));
}

QString AppLocalizations::unknownTime() const
{
    return l10n::message(QStringLiteral("Unknown time"), QStringLiteral("unknownTime"));
}

QString AppLocalizations::unlimited() const
{
    return l10n::message(QStringLiteral("Unlimited"), QStringLiteral("unlimited"));
}

QString AppLocalizations::unnamed() const
{
    return l10n::message(QStringLiteral("Unnamed"), QStringLiteral("unnamed"));
}

// The platform's name is inserted as given: "Windows" gives "Update API did not provide download
// link for Windows platform". It covers an answer that arrived but lacks the link, which is
// different from checkError(), where the check itself went wrong.
QString AppLocalizations::updateApiNoDownloadLink(const QString &platform) const
{
    const QStringList arguments{platform};
    return l10n::message(QStringLiteral("Update API did not provide download link for ") + arguments.at(0) + QStringLiteral(" platform"), QStringLiteral("updateApiNoDownloadLink"), arguments);
}

QString AppLocalizations::updateNodeSubscription() const
{
    return l10n::message(QStringLiteral("Updating node subscription..."), QStringLiteral("updateNodeSubscription"));
}

QString AppLocalizations::updateNodeSubscriptionError() const
{
    return l10n::message(QStringLiteral("Failed to update node subscription"), QStringLiteral("updateNodeSubscriptionError"));
}

QString AppLocalizations::updateNodeSubscriptionSuccess() const
{
    return l10n::message(QStringLiteral("Node subscription updated successfully"), QStringLiteral("updateNodeSubscriptionSuccess"));
}

QString AppLocalizations::upload() const
{
    return l10n::message(QStringLiteral("Upload"), QStringLiteral("upload"));
}

QString AppLocalizations::url() const
{
    return l10n::message(QStringLiteral("URL"), QStringLiteral("url"));
}

// Completes the set of field messages with emptyTip(), numberTip() and portTip(), all of which
// begin with the field's name: "Test url" gives "Test url must be a url". What counts as a url is
// settled by the caller's check.
QString AppLocalizations::urlTip(const QString &subject) const
{
    const QStringList arguments{subject};
    return l10n::message(arguments.at(0) + QStringLiteral(" must be a url"), QStringLiteral("urlTip"), arguments);
}

QString AppLocalizations::useCoupon() const
{
    return l10n::message(QStringLiteral("Use coupon"), QStringLiteral("useCoupon"));
}

QString AppLocalizations::useHosts() const
{
    return l10n::message(QStringLiteral("Use hosts"), QStringLiteral("useHosts"));
}

QString AppLocalizations::useSystemHosts() const
{
    return l10n::message(QStringLiteral("Use system hosts"), QStringLiteral("useSystemHosts"));
}

QString AppLocalizations::value() const
{
    return l10n::message(QStringLiteral("Value"), QStringLiteral("value"));
}

QString AppLocalizations::vpnEnableDesc() const
{
    return l10n::message(QStringLiteral("Auto routes all system traffic through VpnService"), QStringLiteral("vpnEnableDesc"));
}

QString AppLocalizations::waitingPayment() const
{
    return l10n::message(QStringLiteral("Waiting payment"), QStringLiteral("waitingPayment"));
}

QString AppLocalizations::welcomeBackPleaseLoginYourAccount() const
{
    return l10n::message(QStringLiteral("Welcome back, please login your account"), QStringLiteral("welcomeBackPleaseLoginYourAccount"));
}

QString AppLocalizations::withdraw() const
{
    return l10n::message(QStringLiteral("Withdraw"), QStringLiteral("withdraw"));
}

QString AppLocalizations::withdrawFailed() const
{
    return l10n::message(QStringLiteral("The withdrawal application failed"), QStringLiteral("withdrawFailed"));
}

// Confirms that the request was received, not that money was paid out: the decision is still to
// come. transferSuccess() may be used for a finished transfer; using such wording here would
// promise too much.
QString AppLocalizations::withdrawSubmit() const
{
    return l10n::message(QStringLiteral("The withdrawal application has been submitted, please wait for review"), QStringLiteral("withdrawSubmit"));
}

QString AppLocalizations::year() const
{
    return l10n::message(QStringLiteral("Yearly"), QStringLiteral("year"));
}

// Equal in English to year(), but a key of its own. Code that finds out the period by comparing
// the shown text can't tell the two apart, so it has to compare the key.
QString AppLocalizations::yearPrice() const
{
    return l10n::message(QStringLiteral("Yearly"), QStringLiteral("yearPrice"));
}

// The largest unit of the family, so large counts are not passed on to another one: 12 gives "12
// years ago".
QString AppLocalizations::yearsAgo(qint64 count) const
{
    // Each call builds its own list, so no argument from an earlier call can slip into this text,
    // and the list outlives the call to l10n::message() that uses it.
    const QStringList arguments{QString::number(count)};
    return l10n::message(arguments.at(0) + QStringLiteral(" years ago"), QStringLiteral("yearsAgo"), arguments);
}
