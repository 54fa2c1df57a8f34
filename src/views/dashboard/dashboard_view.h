#pragma once
// The dashboard: the core section (subscription card and node card), the
// connection control (start button, run time, speeds, mode switch), and in
// its bar the core-status control, the notice centre and the Feature sheet.

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "enum/enums.h"
#include "models/runtime.h"
#include "views/dashboard/dashboard_actions.h"
#include "views/dashboard/proxy_selector.h"
#include "views/dashboard/user_subscription_card.h"

class AnimationController;
class BusyButton;
class CommonScaffold;
class FadeRotationScaleBox;
class FadeScaleBox;
class QSpacerItem;
class QLabel;
class QVBoxLayout;
class TimerHandle;

namespace dashsize {
inline constexpr int kWideWidth = 800;      // wider than this is wide
inline constexpr int kButtonWide = 180;
inline constexpr int kButton = 160;
inline constexpr int kIconWide = 72;
inline constexpr int kIcon = 64;
inline constexpr int kPulseMs = 2000;
inline constexpr int kBodyBottom = 88;
inline constexpr int kSectionRadius = 18;
inline constexpr int kNoticeDelayMs = 500;
inline constexpr double kSpacing = 8; // the spacing unit before the text scale
inline constexpr int kRunningGap = 15; // under the button, before the run time
inline constexpr int kSpeedGap = 10;
inline constexpr int kStoppedGap = 12; // under the button, before "Quick connect"
} // namespace dashsize

// The round start button: ring, halo and disc, pulsing while running.
class StartButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit StartButton(QWidget *parent = nullptr);
    void setRunning(bool running);
    bool isRunning() const { return m_running; }
    void setDiameter(int diameter, int iconSize);
    int diameter() const { return m_diameter; }
    // The disc within the widget; the rest is room for the pulse.
    QRect discRect() const;
    bool isPulsing() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    bool m_running = false;
    int m_diameter = dashsize::kButton;
    int m_icon = dashsize::kIcon;
    AnimationController *m_pulse;
};

// The newest traffic sample: download and upload figures.
class SpeedDisplay : public QWidget {
    Q_OBJECT
public:
    explicit SpeedDisplay(QWidget *parent = nullptr);
    void setWide(bool wide);
    QString downText() const;
    QString upText() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    Traffic m_sample;
    bool m_wide = false;
};

// Two segments, Smart and Global; in direct mode neither is marked.
class ModeSwitch : public QWidget {
    Q_OBJECT
public:
    ModeSwitch(DashboardActions actions, QWidget *parent = nullptr);
    void setWide(bool wide);
    QAbstractButton *segment(Mode mode) const;

private:
    void refresh();
    DashboardActions m_actions;
    QAbstractButton *m_rule;
    QAbstractButton *m_global;
};

// The core's state at the left of the bar; pressing offers a restart.
// While a restart started here runs it shows the connecting look, so the
// user sees when the restart is done.
class CoreStatusButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit CoreStatusButton(QWidget *parent = nullptr);
    CoreStatus status() const { return m_status; }
    CoreStatus shownStatus() const;
    void setRestarting(bool restarting);
    bool isRestarting() const { return m_restarting; }
    // Takes the keyboard focus once it shows (it replaces one that had it).
    void focusWhenShown() { m_focusWhenShown = true; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void changeEvent(QEvent *) override;
    void showEvent(QShowEvent *) override;

private:
    QString label() const;
    QString spokenName() const;
    void restyle();
    CoreStatus m_status = CoreStatus::connecting;
    bool m_restarting = false;
    bool m_focusWhenShown = false;
    AnimationController *m_spin;
};

// Start button, run time or "Quick connect", speeds, mode switch; shown
// only once the core is initialised and a profile exists. Without a
// profile while the core is not running (a first sign-in without a core:
// its servers could not be loaded), it says why there is nothing to start.
// The gaps under the button are measured from its disc: the room its ring
// pulses into lies under the texts.
class ConnectionControl : public QWidget {
    Q_OBJECT
public:
    explicit ConnectionControl(DashboardActions actions, QWidget *parent = nullptr);
    void setWide(bool wide);
    // The gap above the mode switch is two spacing units.
    void setSpacingUnit(double unit);
    StartButton *startButton() const { return m_button; }
    ModeSwitch *modeSwitch() const { return m_mode; }
    QLabel *timeLabel() const { return m_time; }
    QLabel *quickLabel() const { return m_quick; }
    SpeedDisplay *speed() const { return m_speed; }
    // Why nothing can be started; hidden while the start button shows.
    QLabel *reasonLabel() const { return m_reason; }
    // Under the reason when a core is what is missing: brings one up, and
    // with it the servers.
    BusyButton *startCoreButton() const { return m_startCore; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    void refresh();
    void startCore();
    bool showsReason() const;
    // Places the children; gives the height they take.
    int place(bool apply);
    DashboardActions m_actions;
    double m_unit = dashsize::kSpacing;
    StartButton *m_button;
    QLabel *m_time;
    QLabel *m_quick;
    SpeedDisplay *m_speed;
    ModeSwitch *m_mode;
    QLabel *m_reason;
    BusyButton *m_startCore;
    // The press on m_startCore is under way.
    bool m_startingCore = false;
};

// What the notice flow decided: show this title and content, or nothing.
struct NoticeChoice {
    QString title;
    QString content;
    bool operator==(const NoticeChoice &) const = default;
};
// The first notice shown and tagged for this client; a failure when a
// "show" is neither boolean nor integer or "tags" is not a list.
Result<std::optional<NoticeChoice>> chooseNotice(const QList<QJsonObject> &notices);

class DashboardView : public QWidget {
    Q_OBJECT
public:
    explicit DashboardView(DashboardActions actions = DashboardActions::fromController(), QWidget *parent = nullptr);
    ~DashboardView() override;

    bool isWide() const { return m_wide; }
    ConnectionControl *connection() const { return m_connection; }
    CoreStatusButton *coreStatus() const { return m_status; }
    QWidget *coreSection() const { return m_section; }
    QAbstractButton *noticeButton() const { return m_noticeButton; }
    QAbstractButton *featureButton() const { return m_featureButton; }
    FadeRotationScaleBox *featureBox() const { return m_featureBox; }
    FadeScaleBox *statusBox() const { return m_statusBox; }
    // 8 grown with the text scale: the dashboard's gaps are parts of it.
    static double spacingUnit();
    CommonScaffold *scaffold() const { return m_scaffold; }

    // The process-wide notice flag: the question is settled for this run.
    static bool noticeSettled();
    static void resetNoticeSettled();
    // Where the notice flow gets its data and shows its dialog; tests set them.
    struct NoticeHooks {
        std::function<QCoro::Task<std::optional<qint64>>()> fetchNoticeSwitch;
        std::function<QCoro::Task<Result<QList<QJsonObject>>>()> fetchNotices;
        std::function<void(QWidget *page, NoticeChoice)> show;
    };
    static void setNoticeHooks(NoticeHooks hooks);
    // The notice centre page the bell opens, built for the presentation it
    // opens in; the bell shows once it is set.
    static void setNoticePage(std::function<QWidget *(SheetType)> page);
    // The cards of the core section; the panel and controller by default.
    static void setCardHooks(std::optional<SubscriptionCardHooks> hooks);
    UserSubscriptionCard *subscriptionCard() const { return m_card; }
    ProxySelector *nodeCard() const { return m_selector; }
    // The red alert of the node card: the text for 3 s with "Buy a plan".
    void showAlert(const QString &text);
    QWidget *alert() const { return m_alert; }

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    QCoro::Task<> loadDashboardData();
    void applySpacing();
    void showStatusRow();
    void tapCoreStatus();
    void openFeatureSheet();
    void openNotices();

    DashboardActions m_actions;
    CommonScaffold *m_scaffold;
    FadeScaleBox *m_statusBox;
    QPointer<CoreStatusButton> m_status;
    CoreStatus m_shownStatus = CoreStatus::connecting;
    bool m_restarting = false;
    QWidget *m_section;
    UserSubscriptionCard *m_card;
    ProxySelector *m_selector = nullptr;
    QWidget *m_alert = nullptr;
    QLabel *m_alertText = nullptr;
    std::shared_ptr<TimerHandle> m_alertTimer;
    QVBoxLayout *m_bodyLayout = nullptr;
    QVBoxLayout *m_sectionLayout;
    QSpacerItem *m_sectionGap = nullptr;
    ConnectionControl *m_connection;
    QAbstractButton *m_noticeButton;
    QAbstractButton *m_featureButton;
    FadeRotationScaleBox *m_featureBox = nullptr;
    std::shared_ptr<TimerHandle> m_noticeTimer;
    int m_lastWidth = -1;
    bool m_wide = false;
};
