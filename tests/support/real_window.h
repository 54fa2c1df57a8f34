#pragma once
// The real window in a sandboxed home against the stand-in panel (the
// sandbox points the core at the stand-in core): English, no update check,
// the desktop proxy off, no saved token. The road tests start from here.

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <memory>

#include "application.h"
#include "common/app_path.h"
#include "common/common_print.h"
#include "common/panel/api_service.h"
#include "common/panel/config_service.h"
#include "common/panel/standin_process.h"
#include "core/core_controller.h"
#include "core/core_test_helpers.h"
#include "l10n/app_localizations.h"
#include "manager/app_sidebar.h"
#include "manager/status_manager.h"
#include "manager/status_queue.h"
#include "pages/account/auth_layout.h"
#include "pages/account/login_page.h"
#include "pages/account/profile_fragment.h"
#include "pages/home_page.h"
#include "providers/account.h"
#include "providers/app.h"
#include "providers/derived.h"
#include "providers/state_fixture.h"
#include "support/test_support.h"
#include "widgets/commerce_ui.h"
#include "widgets/form_field.h"
#include "widgets/overlay.h"
#include "widgets/page_stack.h"

namespace testsupport {

// The shown widget of type T under root, if one is on screen.
template <class T>
T *shownChild(QWidget *root)
{
    for (T *w : root->findChildren<T *>())
        if (w->isVisible()) return w;
    return nullptr;
}

// Records every window shown besides the application's: a widget shown
// before it was put in its place flashes up as a window of its own and
// takes the activation (and with it the keyboard user's focus).
class StrayWindows : public QObject {
public:
    QStringList shown;
    const QWidget *main = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *w = static_cast<QWidget *>(watched);
            if (w != main && (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog)) {
                const auto *label = qobject_cast<QLabel *>(w);
                shown << QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(w->metaObject()->className()),
                                                          label ? label->text() : w->objectName());
            }
        }
        return false;
    }
};

class RealWindow {
public:
    StandinProcess panel;
    std::unique_ptr<BridgeSandbox> box;
    std::unique_ptr<ScopedXdgDirs> xdg;
    std::unique_ptr<Application> app;
    // Every line the application logged since open().
    QStringList logs;
    // Every notice the window posted since open().
    QStringList notices;
    // The windows shown besides the application's since open() (or since
    // they were last taken).
    StrayWindows stray;

    ~RealWindow() { close(); }

    // The panel started and the window shown at `size` until it has
    // initialised, on the sign-in page.
    bool open(QSize size = {1200, 760})
    {
        commonPrint().setPrinter([this](const QString &line) { logs << line; });
        if (!panel.start()) return false;
        panel.pointSettingsHere();
        ConfigService::setApiBaseUrl(std::nullopt);
        QCoro::waitFor(apiService().clearSavedToken());
        box = std::make_unique<BridgeSandbox>();
        appPath().setHomeDirOverride(box->home());
        Config config;
        config.appSetting.locale = QStringLiteral("en");
        config.appSetting.autoCheckUpdate = false;
        config.networkProps.systemProxy = false;
        resetState(config);
        clearAccountData();
        globalState().isPreRelease = false;
        // The desktop proxy tools write inside the sandbox.
        xdg = std::make_unique<ScopedXdgDirs>(box->dir.path());
        AppLocalizations::loadForSetting(config.appSetting.locale);

        app = std::make_unique<Application>();
        stray.main = app.get();
        qApp->installEventFilter(&stray);
        QSignalSpy initialized(app.get(), &Application::initialized);
        if (auto *status = app->findChild<StatusManager *>())
            QObject::connect(status->queue(), &StatusQueue::posted, app.get(),
                             [this](const CommonMessage &m) { notices << m.text; });
        app->resize(size);
        app->show();
        return initialized.wait(kWaitLimitMs);
    }

    // The window, the core it started and the saved token gone; the home
    // and the desktop's folders back.
    void close()
    {
        if (!app && !box) return;
        // A latency test the subscription check started after its last
        // download ends first: its sleeping steps would outlive the window.
        // Closing anyway when they do not end: the leak check then names them.
        static_cast<void>(QTest::qWaitFor([this] { return subscriptionChecksEnded(); }, kWaitLimitMs));
        QCoro::waitFor(apiService().clearSavedToken());
        qApp->removeEventFilter(&stray);
        app.reset();
        coreController().destroy();
        xdg.reset();
        box.reset();
        commonPrint().setPrinter({});
    }

    // Every latency test the subscription check began (after a download
    // that succeeded or failed) has ended, tested or skipped.
    bool subscriptionChecksEnded() const
    {
        int begun = 0;
        int ended = 0;
        for (const QString &line : logs) {
            if (line.contains(QStringLiteral("订阅配置更新成功")) || line.contains(QStringLiteral("订阅配置加载成功"))
                || (line.contains(QStringLiteral("更新订阅配置失败")) && line.contains(QStringLiteral("使用现有配置"))))
                ++begun;
            if (line.contains(QStringLiteral("节点延迟测试完成")) || line.contains(QStringLiteral("跳过延迟测试"))
                || line.contains(QStringLiteral("延迟测试失败")) || line.contains(QStringLiteral("自动测试延迟失败")))
                ++ended;
        }
        return ended >= begun;
    }

    // Signed in on the sign-in page; true once the home page has loaded.
    bool signIn(const QString &email = QStringLiteral("user@example.com"),
                const QString &password = QStringLiteral("password123"))
    {
        return submitSignIn(email, password)
               && QTest::qWaitFor([this] { return !home()->view()->isLoading(); }, kWaitLimitMs);
    }
    // The same, true once the home page shows, its check perhaps still at work.
    bool submitSignIn(const QString &email = QStringLiteral("user@example.com"),
                      const QString &password = QStringLiteral("password123"))
    {
        auto *login = qobject_cast<LoginPage *>(app->navigator()->topPage());
        if (!login || !QTest::qWaitFor([login] { return login->flow()->state().configReady; }, kWaitLimitMs))
            return false;
        login->emailField()->setText(email);
        login->passwordField()->setText(password);
        login->loginButton()->click();
        return QTest::qWaitFor([this] { return home() && home()->isVisible(); }, kWaitLimitMs);
    }

    HomePage *home() const { return app->findChild<HomePage *>(); }

    // The home page's destination `label` chosen on the wide window's rail;
    // true once its page shows.
    bool navigateTo(PageLabel label)
    {
        HomePage *h = home();
        if (!h || !QTest::qWaitFor([h] { return h->isVisible(); }, kWaitLimitMs)) return false;
        const NavigationItems items = currentNavigationItemsStateProvider.read().value;
        int index = -1;
        for (int i = 0; i < items.size(); ++i)
            if (items[i].label == label) index = i;
        auto *sidebar = qobject_cast<AppSidebarContainer *>(h->sidebar());
        NavigationRail *rail = sidebar ? sidebar->rail() : nullptr;
        if (index < 0 || !rail || !rail->isVisible()) return false;
        QTest::mouseClick(rail, Qt::LeftButton, {}, rail->entryRect(index).center());
        return QTest::qWaitFor(
            [h, index] {
                QWidget *page = h->view()->currentPage();
                return h->view()->currentIndex() == index && page && page->isVisible() && !h->view()->isAnimating();
            },
            kWaitLimitMs);
    }

    // The account page's entry `key` pressed; its page of type T once shown
    // and settled, or null.
    template <class T>
    T *openFromAccount(const QString &key)
    {
        if (!QTest::qWaitFor([this] { return settled(); }, kWaitLimitMs) || !navigateTo(PageLabel::profile)) return nullptr;
        auto *account = qobject_cast<ProfileFragment *>(home()->view()->currentPage());
        if (!account
            || !QTest::qWaitFor([account] { return account->body() == ProfileFragment::Body::content; }, kWaitLimitMs))
            return nullptr;
        account->entry(key)->click();
        T *page = nullptr;
        return QTest::qWaitFor([&] { return (page = shownChild<T>(app.get())) && settled(); }, kWaitLimitMs) ? page : nullptr;
    }

    // The dialog closed and the window back on the home page.
    bool closeToHome(QWidget *dialog)
    {
        QPointer<QWidget> guarded(dialog);
        OverlayRoute::closeFrom(dialog);
        if (!QTest::qWaitFor([&] { return !guarded && settled(); }, kWaitLimitMs)) return false;
        commerceui::popToFirstRoute(app->navigator());
        return QTest::qWaitFor([this] { return app->navigator()->topPage() == home() && settled(); }, kWaitLimitMs);
    }

    // No page stack or overlay of the window is still moving.
    bool settled() const
    {
        for (PageStack *s : app->findChildren<PageStack *>())
            if (s->isVisible() && s->isAnimating()) return false;
        for (OverlayRoute *r : OverlayHost::of(app.get())->routes())
            if (r->isClosing() || r->animation()->isAnimating()) return false;
        return !(home() && home()->view()->isAnimating());
    }
};

} // namespace testsupport
