/*
 * Turns stored values, typed text and remote settings into decisions for the sign-in and
 * registration pages, with no input or output and no state carried from one call to the next.
 * formStart and toRemember are two ends of one path: what a sign-in leaves blank in Remembered,
 * the next form start can neither tick nor fill. The field checks test their rules in order and
 * return the key of the first one broken, so the order decides which message the user sees. The
 * parsers for invite links and chat targets take the text apart by hand where a plain URL parse
 * would not reach the wanted piece.
 */
#include "common/account/account_rules.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include "common/chat_rules.h"

namespace account {

FormStart formStart(const Remembered &stored)
{
    FormStart f;
    // Automatic sign-in wins over remembering, so at most one option starts ticked. A stored
    // address with both flags off still ticks "remember" when hasLoggedInBefore is set.
    if (!stored.email.isEmpty()) {
        f.email = stored.email;
        if (stored.autoLogin)
            f.autoLoginTicked = true;
        else
            f.rememberTicked = stored.rememberAccount || stored.hasLoggedInBefore;
    } else if (stored.hasLoggedInBefore) {
        f.rememberTicked = true;
    }
    // A stored password reaches the form only while one of the options is on; hasLoggedInBefore
    // alone does not bring it back.
    if (!stored.password.isEmpty() && (stored.autoLogin || stored.rememberAccount)) f.password = stored.password;
    f.autoLoginPossible = stored.autoLogin && !stored.email.isEmpty() && !stored.password.isEmpty();
    return f;
}

Remembered toRemember(bool autoLoginTicked, bool rememberTicked, const QString &email, const QString &password)
{
    Remembered r;
    if (autoLoginTicked || rememberTicked) {
        r.email = email;
        r.password = password;
        r.autoLogin = autoLoginTicked;
        // Exactly one flag is set here, even if both options were passed as ticked. With neither
        // ticked, r stays blank, which makes storeRemembered remove the saved entries.
        r.rememberAccount = !autoLoginTicked;
    }
    return r;
}

int retryDelaySeconds(int retryCount)
{
    // Bounding the count first keeps the shift defined for negative or large values. A count of 3
    // gives 2 << 3 = 16; a count of 5 gives 64, which the second clamp cuts to 32.
    const int n = std::clamp(retryCount, 0, 8);
    return std::clamp(2 << n, 2, 32);
}

QString shownError(QString text)
{
    return text.remove(QStringLiteral("Exception: "));
}

std::optional<QString> checkRegisterEmail(const QString &text, bool hasSuffixes)
{
    if (text.isEmpty()) return QStringLiteral("emailInput");
    if (!hasSuffixes) {
        static const QRegularExpression pattern(
            QStringLiteral("^[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\\.[a-zA-Z]{2,}$"));
        if (!pattern.match(text).hasMatch()) return QStringLiteral("pleaseInputEmail");
        return std::nullopt;
    }
    // With suffixes on offer the text may be just a local part: "anna" and "anna@x" pass, "@x"
    // gives emailInput and "a@b@c" gives emailInputError.
    if (text.section(QLatin1Char('@'), 0, 0).isEmpty()) return QStringLiteral("emailInput");
    if (text.count(QLatin1Char('@')) > 1) return QStringLiteral("emailInputError");
    return std::nullopt;
}

std::optional<QString> checkRegisterPassword(const QString &text)
{
    if (text.isEmpty()) return QStringLiteral("pleaseInputPassword");
    if (text.size() < 8) return QStringLiteral("passwordInputMustBeAtLeast8Characters");
    return std::nullopt;
}

std::optional<QString> checkNewPassword(const QString &text)
{
    if (text.isEmpty()) return QStringLiteral("pleaseInputNewPassword");
    if (text.size() < 6) return QStringLiteral("passwordLengthCannotBeLessThan6");
    return std::nullopt;
}

std::optional<QString> checkRepeatedPassword(const QString &text, const QString &newPassword)
{
    // Tested before the comparison, because two empty fields would match and pass as a valid
    // repeat.
    if (text.isEmpty()) return QStringLiteral("confirmNewPassword");
    if (text != newPassword) return QStringLiteral("inputNewPasswordAgainError");
    return std::nullopt;
}

QString localPart(const QString &text)
{
    return text.section(QLatin1Char('@'), 0, 0).trimmed();
}

QString composeEmail(const QString &text, const std::optional<QString> &suffix)
{
    // The suffix is appended as it stands and must bring its own "@": "anna@old" with "@new"
    // becomes "anna@new".
    if (suffix) return localPart(text) + *suffix;
    return text.trimmed();
}

namespace {
std::optional<QString> nonEmpty(const QString &s)
{
    if (s.isEmpty()) return std::nullopt;
    return s;
}
} // namespace

std::optional<QString> extractInviteCode(const QString &text)
{
    // In a link like "/#/register?code=X" the question mark lies behind the "#", where QUrl counts
    // it as fragment and not as query, so that part is split by hand. It also takes precedence:
    // "/?code=A#/r?code=B" gives B. An empty code there falls through to the ordinary query.
    const QStringList pieces = text.split(QLatin1Char('#'));
    if (pieces.size() >= 2) {
        const QString fragment = pieces.at(1);
        if (fragment.contains(QLatin1Char('?'))) {
            const QString query = fragment.split(QLatin1Char('?')).at(1);
            const QUrlQuery q(query);
            if (const auto code = nonEmpty(q.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded))) return code;
        }
    }
    const QUrl url(text, QUrl::TolerantMode);
    // A bare word such as "ABC" parses as a relative URL without a query and so yields none.
    if (!url.isValid() || !url.hasQuery()) return std::nullopt;
    return nonEmpty(QUrlQuery(url).queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded));
}

namespace {
bool startsWithNoCase(const QString &s, const QString &prefix)
{
    return s.startsWith(prefix, Qt::CaseInsensitive);
}

} // namespace

std::variant<ChatTarget, QString> parseChatTarget(const QString &crisp)
{
    static const QString chatwoot = QStringLiteral("chatwoot://");
    static const QString salesmartly = QStringLiteral("salesmartly://");
    if (startsWithNoCase(crisp, chatwoot)) {
        const QString error = QStringLiteral("chatwootConfigFormatError");
        QStringList parts = crisp.mid(chatwoot.size()).split(QLatin1Char('/'));
        if (parts.size() < 2) return error;
        QString base = parts.takeFirst();
        if (!base.startsWith(QLatin1String("http"))) base.prepend(QStringLiteral("https://"));
        const QString token = parts.join(QLatin1Char('/'));
        static const QRegularExpression tokenChars(QStringLiteral("^[A-Za-z0-9_/-]+$"));
        const auto address = chat::webAddress(base);
        if (!address || !tokenChars.match(token).hasMatch()) return error;
        return ChatTarget(ChatwootChat{base, token});
    }
    if (startsWithNoCase(crisp, salesmartly)) {
        const QString chatAddress = crisp.mid(salesmartly.size());
        const auto address = chat::webAddress(chatAddress);
        if (!address) return QStringLiteral("salesmartlyConfigFormatError");
        return ChatTarget(SalesmartlyChat{chatAddress});
    }
    // Text with neither prefix is taken whole as the website id, so this branch has no error
    // result.
    return ChatTarget(CrispChat{crisp});
}

} // namespace account
