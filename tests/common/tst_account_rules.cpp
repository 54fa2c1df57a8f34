// The rules behind the sign-in, registration and password pages.

#include "common/account/account_rules.h"
#include "common/panel/api_service.h"
#include "support/test_support.h"

using namespace account;

// QTest keeps table cells in a QVariant, so addColumn and QFETCH need these types registered. The
// macro has to stand at global scope and take the qualified name.
Q_DECLARE_METATYPE(account::Remembered)
Q_DECLARE_METATYPE(account::FormStart)

namespace {
// Aggregate initialisation follows the member order of Remembered. Three bools stand side by side,
// so a swapped pair still compiles: the order is auto login, remember, signed in before.
Remembered rememberedRow(bool autoLogin, bool remember, bool before, const QString &email, const QString &password)
{
    return Remembered{autoLogin, remember, before, email, password};
}
// The last flag is true only in the row that has auto login together with both an e-mail and a
// password.
FormStart formRow(const QString &email, const QString &password, bool autoTick, bool rememberTick, bool possible)
{
    return FormStart{email, password, autoTick, rememberTick, possible};
}
// Flattens the nested variant into one tagged string, so that a target and an error key fit the
// same column of the chatTargets table.
QString describeChat(const std::variant<ChatTarget, QString> &r)
{
    if (const auto *error = std::get_if<QString>(&r)) return QStringLiteral("error:") + *error;
    // The QString alternative was ruled out above, so this get cannot throw.
    const auto &t = std::get<ChatTarget>(r);
    if (const auto *c = std::get_if<CrispChat>(&t)) return QStringLiteral("crisp:") + c->websiteId;
    // The two-argument arg() fills both places in one pass, so a percent sequence inside the URL
    // is not replaced a second time.
    if (const auto *c = std::get_if<ChatwootChat>(&t)) return QStringLiteral("chatwoot:%1|%2").arg(c->baseUrl, c->websiteToken);
    // Whatever is left is taken to be SalesmartlyChat. A further alternative in ChatTarget would
    // need its own branch above, or std::get throws here.
    return QStringLiteral("salesmartly:") + std::get<SalesmartlyChat>(t).address;
}
} // namespace

// QTest pairs the slots by name: x_data() fills the table and x() runs once for each of its rows.
// A renamed slot needs its partner renamed too.
class TestAccountRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // What the sign-in form starts with for what was remembered.
    void formStartTable_data()
    {
        QTest::addColumn<Remembered>("stored");
        QTest::addColumn<FormStart>("expected");
        QTest::newRow("nothing") << Remembered{} << FormStart{};
        // Auto login outranks the signed-in-before flag: the flag is set here, yet the remember
        // box stays unticked.
        QTest::newRow("auto login with both") << rememberedRow(true, false, true, "a@x.io", "pw123456")
                                              << formRow("a@x.io", "pw123456", true, false, true);
        // Without a password the auto box keeps its tick, but the last flag drops to false.
        QTest::newRow("auto login, no password") << rememberedRow(true, false, true, "a@x.io", "")
                                                 << formRow("a@x.io", "", true, false, false);
        // Remember alone fills in both fields and leaves the last flag false.
        QTest::newRow("remembered") << rememberedRow(false, true, true, "a@x.io", "pw123456")
                                    << formRow("a@x.io", "pw123456", false, true, false);
        // Neither option: the e-mail shows, the password stays out.
        QTest::newRow("e-mail kept, no option") << rememberedRow(false, false, false, "a@x.io", "pw123456")
                                                << formRow("a@x.io", "", false, false, false);
        // With neither option stored, the signed-in-before flag is what ticks the remember box;
        // the row above differs in that flag and gets no tick.
        QTest::newRow("signed in before, e-mail kept") << rememberedRow(false, false, true, "a@x.io", "")
                                                       << formRow("a@x.io", "", false, true, false);
        QTest::newRow("signed in before, nothing kept") << rememberedRow(false, false, true, "", "")
                                                        << formRow("", "", false, true, false);
    }
    void formStartTable()
    {
        QFETCH(Remembered, stored);
        QFETCH(FormStart, expected);
        QCOMPARE(formStart(stored), expected);
    }

    // Either tick stores both the e-mail and the password. With neither, the result equals a
    // default Remembered, so not even the e-mail is kept. The third flag stays false in the rows
    // that store something.
    void whatASignInStores_data()
    {
        QTest::addColumn<bool>("autoTick");
        QTest::addColumn<bool>("rememberTick");
        QTest::addColumn<Remembered>("expected");
        QTest::newRow("automatic") << true << false << rememberedRow(true, false, false, "a@x.io", "pw");
        QTest::newRow("remember") << false << true << rememberedRow(false, true, false, "a@x.io", "pw");
        QTest::newRow("neither") << false << false << Remembered{};
    }
    void whatASignInStores()
    {
        QFETCH(bool, autoTick);
        QFETCH(bool, rememberTick);
        QFETCH(Remembered, expected);
        QCOMPARE(toRemember(autoTick, rememberTick, "a@x.io", "pw"), expected);
    }

    // The delay doubles from 2 seconds, 2^(n+1) for a zero-based n. Comparing the whole list also
    // fixes kMaxRetries at 5, since a longer or shorter run gives a list of another length.
    void retrySchedule()
    {
        QList<int> delays;
        for (int n = 0; n < kMaxRetries; ++n) delays << retryDelaySeconds(n);
        QCOMPARE(delays, (QList<int>{2, 4, 8, 16, 32}));
        // Past the last step the delay stays at 32 seconds; plain doubling would give 1024 for n =
        // 9.
        QCOMPARE(retryDelaySeconds(9), 32);
    }

    // The marker is removed wherever it occurs, not just at the start: taking out both "Exception:
    // " pieces leaves "a b".
    void shownErrorDropsEveryPrefix()
    {
        QCOMPARE(shownError("Exception: a Exception: b"), QStringLiteral("a b"));
        QCOMPARE(shownError("plain"), QStringLiteral("plain"));
    }

    // The field column selects the check to run, and expected is the key of the message to show.
    // An empty key means the text is accepted.
    void fieldChecks_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Nothing typed and something malformed have different keys, so the empty check has to
        // come before the format check.
        QTest::newRow("email empty") << "email" << "" << "emailInput";
        QTest::newRow("email valid") << "email" << "a.b+c@mail.example.io" << "";
        // The check does not trim: a leading space makes an otherwise good address fail.
        QTest::newRow("email leading space") << "email" << " a@example.io" << "pleaseInputEmail";
        QTest::newRow("email short tld") << "email" << "a@example.i" << "pleaseInputEmail";
        // In suffix mode the user types only the part before the @, so a text without any @ is
        // accepted.
        QTest::newRow("suffix bare local") << "suffix" << "alice" << "";
        // Nothing before the @ counts as nothing typed and gets the same key as an empty field.
        QTest::newRow("suffix starts with @") << "suffix" << "@x.io" << "emailInput";
        QTest::newRow("suffix two @") << "suffix" << "a@b@c" << "emailInputError";
        // Registration needs 8 characters, while a new password below needs only 6. Each limit is
        // tested one below and exactly on it.
        QTest::newRow("register pw 7") << "registerPassword" << "1234567" << "passwordInputMustBeAtLeast8Characters";
        QTest::newRow("register pw 8") << "registerPassword" << "12345678" << "";
        QTest::newRow("register pw empty") << "registerPassword" << "" << "pleaseInputPassword";
        QTest::newRow("new pw 5") << "newPassword" << "12345" << "passwordLengthCannotBeLessThan6";
        QTest::newRow("new pw 6") << "newPassword" << "123456" << "";
        // The repeated password is compared exactly, so "secret1 " does not match "secret1".
        QTest::newRow("repeat trailing space") << "repeat" << "secret1 " << "inputNewPasswordAgainError";
        QTest::newRow("repeat same") << "repeat" << "secret1" << "";
        // An empty repeat asks for input rather than reporting a mismatch, although it differs
        // from the password too.
        QTest::newRow("repeat empty") << "repeat" << "" << "confirmNewPassword";
    }
    void fieldChecks()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // The field text must be one of the five names below. Any other leaves got empty, which
        // equals an expected empty key.
        std::optional<QString> got;
        if (field == "email") got = checkRegisterEmail(text, false);
        if (field == "suffix") got = checkRegisterEmail(text, true);
        if (field == "registerPassword") got = checkRegisterPassword(text);
        if (field == "newPassword") got = checkNewPassword(text);
        if (field == "repeat") got = checkRepeatedPassword(text, "secret1");
        QCOMPARE(got.value_or(QString()), expected);
    }

    // With a suffix the input is trimmed, cut at its @ and joined to the suffix. Without one it is
    // trimmed and otherwise kept, domain included.
    void emailComposition()
    {
        QCOMPARE(composeEmail(" alice ", QStringLiteral("@a.io")), QStringLiteral("alice@a.io"));
        // A full address with another domain keeps only its local part.
        QCOMPARE(composeEmail("alice@other.com", QStringLiteral("@a.io")), QStringLiteral("alice@a.io"));
        // Composing does not refuse an empty name; the result is then the suffix alone.
        QCOMPARE(composeEmail("", QStringLiteral("@a.io")), QStringLiteral("@a.io"));
        QCOMPARE(composeEmail(" a@b.io ", std::nullopt), QStringLiteral("a@b.io"));
    }

    void inviteCodes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("code");
        // Everything after the # belongs to the URL's fragment, so this code is not in the URL's
        // own query and has to be looked for inside the fragment.
        QTest::newRow("fragment link") << "https://site.example/#/register?code=AB12" << "AB12";
        // The value is decoded once: %2B becomes a plus sign, and that plus is not turned into a
        // space.
        QTest::newRow("percent-encoded") << "https://site.example/#/register?code=a%2Bb" << "a+b";
        QTest::newRow("ordinary query") << "https://site.example/register?code=XY9&x=1" << "XY9";
        QTest::newRow("empty in fragment") << "https://site.example/#/register?code=" << "";
        QTest::newRow("bare word") << "hello" << "";
        // A code behind a second # is not picked up.
        QTest::newRow("after a second #") << "https://s.example/#a#/register?code=NO" << "";
    }
    void inviteCodes()
    {
        QFETCH(QString, text);
        QFETCH(QString, code);
        // No code and an empty code both compare as an empty string here.
        QCOMPARE(extractInviteCode(text).value_or(QString()), code);
    }

    // Chat addresses from the remote configuration only over https with a
    // host, and tokens of a restricted alphabet.
    void chatTargets_data()
    {
        // One configuration value covers three chat services: its prefix chooses the service, and
        // a value without a known prefix is taken as a Crisp id.
        QTest::addColumn<QString>("crisp");
        QTest::addColumn<QString>("expected");
        QTest::newRow("crisp id") << "6b2e-11" << "crisp:6b2e-11";
        QTest::newRow("chatwoot host") << "chatwoot://chat.example.com/tok_1/x-2"
                                       << "chatwoot:https://chat.example.com|tok_1/x-2";
        // The prefix is matched without regard to case.
        QTest::newRow("chatwoot upper prefix") << "CHATWOOT://chat.example.com/tok"
                                               << "chatwoot:https://chat.example.com|tok";
        QTest::newRow("chatwoot host only") << "chatwoot://chat.example.com" << "error:chatwootConfigFormatError";
        // The chatwoot form takes a bare host, so an address with a scheme of its own is refused.
        QTest::newRow("chatwoot plain http") << "chatwoot://http://chat.example.com/tok"
                                             << "error:chatwootConfigFormatError";
        QTest::newRow("chatwoot no host") << "chatwoot:///tok" << "error:chatwootConfigFormatError";
        QTest::newRow("chatwoot script token") << "chatwoot://chat.example.com/a\"><script>"
                                               << "error:chatwootConfigFormatError";
        QTest::newRow("chatwoot token with query") << "chatwoot://chat.example.com/tok?x=1"
                                                   << "error:chatwootConfigFormatError";
        // This form carries a complete address, scheme and path included, and hands it on
        // unchanged.
        QTest::newRow("salesmartly https") << "salesmartly://https://chat.example.com/a/b"
                                           << "salesmartly:https://chat.example.com/a/b";
        QTest::newRow("salesmartly empty") << "salesmartly://" << "error:salesmartlyConfigFormatError";
        QTest::newRow("salesmartly javascript") << "salesmartly://javascript:alert(1)"
                                                << "error:salesmartlyConfigFormatError";
        // Unlike the chatwoot form, this one accepts an http address as well as https.
        QTest::newRow("salesmartly http") << "salesmartly://http://chat.example.com"
                                          << "salesmartly:http://chat.example.com";
        // The scheme is fine here, but the third slash leaves the host empty.
        QTest::newRow("salesmartly no host") << "salesmartly://https:///chat" << "error:salesmartlyConfigFormatError";
        QTest::newRow("salesmartly file") << "salesmartly://file:///etc/passwd" << "error:salesmartlyConfigFormatError";
    }
    void chatTargets()
    {
        QFETCH(QString, crisp);
        QFETCH(QString, expected);
        QCOMPARE(describeChat(parseChatTarget(crisp)), expected);
    }

    // Only the panel's own "not signed in" costs the user the saved token.
    void notSignedInAnswers_data()
    {
        // Either the status or the message is enough: 401 rejects with no text at all, and the
        // expiry text rejects even on a 200.
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("rejected");
        QTest::newRow("401") << 401 << "" << true;
        QTest::newRow("403") << 403 << "Forbidden" << true;
        QTest::newRow("text on 200") << 200 << "未登录或登陆已过期" << true;
        // This text writes the word for signing in with another character than the row above, so
        // both spellings have to be recognised.
        QTest::newRow("expired text") << 400 << "登录已过期" << true;
        // A server error says nothing about the token, so an outage must not sign the user out.
        QTest::newRow("500") << 500 << "Server Error" << false;
        QTest::newRow("502 empty") << 502 << "" << false;
        QTest::newRow("400 other") << 400 << "参数错误" << false;
    }
    void notSignedInAnswers()
    {
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(bool, rejected);
        QCOMPARE(ApiService::isNotSignedInAnswer(status, message), rejected);
    }
};

// The class has Q_OBJECT in a .cpp file, so the generated moc code has to be included after it.
DOVRIN_TEST_CORE_MAIN(TestAccountRules)
#include "tst_account_rules.moc"
