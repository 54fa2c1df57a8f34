#pragma once
// What the plan, payment and order page tests share: the stand-in panel
// signed in as its user, recorded notices and outside addresses, and a
// window whose page stack hosts the page under test.

#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "common/panel/api_service.h"
#include "common/panel/config_service.h"
#include "common/panel/standin_process.h"
#include "common/qr_code.h"
#include "common/safe_url.h"
#include "l10n/app_localizations.h"
#include "manager/shell_box.h"
#include "providers/account.h"
#include "providers/state_fixture.h"
#include "widgets/commerce_ui.h"
#include "widgets/page_stack.h"
#include "widgets/theme.h"

struct CommerceRecord {
    QStringList notices;
    // The kind of each notice, in the same order.
    QList<NoticeKind> kinds;
    QList<QUrl> opened;
    bool openFails = false;
    bool hasNotice(const QString &text) const { return notices.contains(text); }
    std::optional<NoticeKind> kindOf(const QString &text) const
    {
        const qsizetype i = notices.lastIndexOf(text);
        return i < 0 ? std::nullopt : std::optional<NoticeKind>(kinds.value(i));
    }
};

inline CommerceRecord &commerceRecord()
{
    static CommerceRecord r;
    return r;
}

// The pages' notices go to the record, not to a window.
inline void recordNotices()
{
    commerceui::setKindNotifier([](const QString &text, NoticeKind kind) {
        commerceRecord().notices << text;
        commerceRecord().kinds << kind;
    });
}

// The user's token with the stand-in's panel, as a sign-in leaves it.
inline void signInAtStandin(StandinProcess &standin)
{
    AppLocalizations::loadForSetting(QStringLiteral("en"));
    resetState();
    QVERIFY(standin.start());
    ConfigService::setApiBaseUrl(standin.url(QStringLiteral("/api/v1")));
    apiService().setCredentialStore(std::make_shared<MemoryCredentialStore>());
    apiService().updateBaseUrl();
    QCoro::waitFor(apiService().saveToken(QStringLiteral("standin-auth-token")));
    recordNotices();
    setOutsideUrlOpener([](const QUrl &url) {
        commerceRecord().opened << url;
        return !commerceRecord().openFails;
    });
}

inline void resetCommerce(StandinProcess &standin)
{
    standin.reset();
    commerceRecord() = CommerceRecord();
    clearAccountData();
}

// A GET as a browser would make it (the stand-in marks the order paid).
inline int visit(const QUrl &url)
{
    QNetworkAccessManager nam;
    QNetworkReply *reply = nam.get(QNetworkRequest(url));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished()) loop.exec();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->deleteLater();
    return status;
}

// What zbarimg reads from a drawn code.
inline QString scanQr(const QrMatrix &matrix)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/scan.png");
    qrcode::render(matrix, 8 * (matrix.size + 8), Qt::black, Qt::white, 4).save(path);
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), path});
    zbar.waitForFinished(testsupport::kWaitLimitMs);
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

// A window with a page stack whose first page is `root`.
class CommerceWindow : public QWidget {
public:
    explicit CommerceWindow(QWidget *root, int width = 1200, int height = 800)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        stack = new PageStack(this);
        layout->addWidget(stack);
        stack->setRoot(root);
        resize(width, height);
        show();
    }
    template <class T>
    T *top() const
    {
        QWidget *page = stack->topPage();
        if (!page) return nullptr;
        if (auto *t = qobject_cast<T *>(page)) return t;
        return page->findChild<T *>();
    }
    PageStack *stack;
};

// The overlay of this type on the window, if one is open.
template <class T>
T *openOverlay(QWidget *window)
{
    OverlayHost *host = OverlayHost::of(window);
    for (OverlayRoute *r : host->routes()) {
        if (r->isClosing()) continue;
        if (auto *t = r->findChild<T *>()) return t;
    }
    return nullptr;
}

// Writes the widget to $DOVRIN_SHOT_DIR/name.png when that is set.
inline void shoot(QWidget &w, const QString &name)
{
    const QString dir = qEnvironmentVariable("DOVRIN_SHOT_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    // Past the page and dialog transitions.
    QTest::qWait(450);
    w.grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}
