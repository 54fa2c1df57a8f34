#pragma once
// The root view: it creates the application controller, arms the profile
// auto-update, runs the controller's start-up after the first turn of the
// event loop and then the panel's, and builds the frame: the route table
// and its page stack, the light and dark appearance, the language, and the
// chain of shell managers around the pages.

#include <QPointer>
#include <QStringList>
#include <QVariantMap>
#include <QFuture>
#include <QWidget>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

#include "controller.h"
#include "enum/enums.h"

class PageStack;
class ShellController;
class TimerHandle;
struct ThemeData;
struct ThemeProps;

namespace platform {
class TrayControl;
}

// The profile auto-update: a one-shot 1200 s timer, armed again when each
// run has ended, so runs never overlap and the pause counts from the end of
// the previous one.
class ProfileAutoUpdater : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kIntervalMs = 1200 * 1000;
    explicit ProfileAutoUpdater(std::function<QCoro::Task<>()> run, QObject *parent = nullptr);
    ~ProfileAutoUpdater() override;
    void arm();
    void cancel();
    bool isArmed() const;

private:
    QCoro::Task<> fire();
    std::function<QCoro::Task<>()> m_run;
    std::shared_ptr<TimerHandle> m_timer;
};

// What the root view does when the network changes: without a VPN among
// the kinds the core's connections are closed; the local address is
// looked up again in every case.
void handleConnectivityChange(const QStringList &kinds, const std::function<void()> &closeConnections,
                              const std::function<void()> &updateLocalIp);

class Application : public QWidget {
    Q_OBJECT
public:
    // The routes and the page each one opens.
    static const QStringList &routes();
    // The languages offered, in order ("zh_CN" and "zh_TW" carry a country).
    static const QStringList &supportedLocales();
    // The theme the settings ask for; `system` follows the platform.
    static ThemeData themeFor(const ThemeProps &props, Brightness platform);
    // Solves that theme's colour scheme on a worker, so that themeFor finds
    // it solved: a seed of the user's own takes 5 to 30 ms.
    static QFuture<void> solveThemeAhead(const ThemeProps &props, Brightness platform);

    // trayControl: the tray icon whose events the tray manager handles.
    explicit Application(platform::TrayControl *trayControl = nullptr, QWidget *parent = nullptr);
    ~Application() override;

    // Opens a route on the page stack; "/" and "/login" replace the stack.
    bool pushNamed(const QString &route, const QVariantMap &args = {});
    // The page of a route, or nullptr when the route builds nothing yet.
    static QWidget *buildPage(const QString &route, const QVariantMap &args = {});
    PageStack *navigator() const { return m_navigator; }
    AppController *controller() const { return m_controller.get(); }
    ProfileAutoUpdater *autoUpdater() const { return m_autoUpdate; }
    // Ends in the fixed order: timer, core, settings, exit.
    QCoro::Task<> dispose();

Q_SIGNALS:
    // The controller's start-up has finished.
    void initialized();

private:
    QWidget *buildFrame(platform::TrayControl *trayControl);
    QCoro::Task<> afterFirstFrame();
    void applyTheme();
    void applyLocale(const std::optional<QString> &locale);
    AppController::Services makeServices();
    void installPlatformHooks();

    std::unique_ptr<AppController> m_controller;
    std::unique_ptr<ShellController> m_shell;
    ProfileAutoUpdater *m_autoUpdate;
    PageStack *m_navigator = nullptr;
    QWidget *m_frame = nullptr;
};
