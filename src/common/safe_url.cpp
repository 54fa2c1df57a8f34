/*
 * Hands a link on only after isOpenableUrl() accepts it: to the function kept in opener() when one
 * is set, else to the desktop.
 */
#include "common/safe_url.h"

#include <QDesktopServices>

#include "common/common_print.h"

namespace {

std::function<bool(const QUrl &)> &opener()
{
    static std::function<bool(const QUrl &)> fn;
    return fn;
}

} // namespace

bool isOpenableUrl(const QUrl &url)
{
    if (!url.isValid()) return false;
    const QString scheme = url.scheme().toLower();
    // A mailto address has no host; the recipient stands in the path, so that is the part that
    // must not be empty.
    if (scheme == QLatin1String("mailto")) return !url.path().isEmpty();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

bool openOutsideUrl(const QUrl &url)
{
    if (!isOpenableUrl(url)) {
        // The scheme only: the address itself may carry a token.
        commonPrint().log(QStringLiteral("Ignored a link with scheme \"%1\"").arg(url.scheme()), LogLevel::warning);
        return false;
    }
    if (opener()) return opener()(url);
    return QDesktopServices::openUrl(url);
}

void setOutsideUrlOpener(std::function<bool(const QUrl &)> fn)
{
    opener() = std::move(fn);
}
