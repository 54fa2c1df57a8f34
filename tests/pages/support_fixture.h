#pragma once
// What the support page tests share: the stand-in panel with the user
// signed in, a window with the status notices around a page, and a log of
// the notices it showed.

#include <QPointer>
#include <QSet>
#include <QVBoxLayout>

#include "common/panel/api_service.h"
#include "common/panel/config_service.h"
#include "common/panel/credential_store.h"
#include "common/panel/standin_process.h"
#include "common/timer_source.h"
#include "l10n/app_localizations.h"
#include "manager/status_manager.h"
#include "manager/status_queue.h"
#include "providers/state_fixture.h"
#include "support/accessibility_events.h"
#include "widgets/overlay.h"
#include "widgets/panel_page_state.h"
#include "widgets/sheets.h"
#include "widgets/theme.h"

namespace supporttest {

inline const QString kToken = QStringLiteral("standin-auth-token");

// English, a fresh state, the stand-in panel as the panel with its user's token.
inline bool signInToStandin(StandinProcess &standin)
{
    AppLocalizations::loadForSetting(QStringLiteral("en"));
    resetState();
    Theme::setApplication(ThemeData::fromSeed(0xFF1976D2, color::SchemeVariant::tonalSpot, false));
    if (!standin.start()) return false;
    standin.pointSettingsHere();
    ConfigService::setApiBaseUrl(standin.url(QStringLiteral("/api/v1")));
    apiService().updateBaseUrl();
    apiService().setCredentialStore(std::make_shared<MemoryCredentialStore>());
    QCoro::waitFor(apiService().saveToken(kToken));
    return true;
}

// A window holding one page under the status notices; it owns the page.
class PageWindow {
public:
    explicit PageWindow(QWidget *page, QSize size = {1000, 760}) : m_page(page)
    {
        auto *box = new QWidget;
        auto *l = new QVBoxLayout(box);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(page);
        m_manager = new StatusManager(box);
        m_manager->resize(size);
        QObject::connect(m_manager->queue(), &StatusQueue::posted, m_manager,
                         [this](const CommonMessage &m) {
                             notices << m.text;
                             posted << m;
                         });
        m_manager->show();
    }
    ~PageWindow() { delete m_manager.data(); }
    PageWindow(const PageWindow &) = delete;

    QWidget *window() const { return m_manager; }
    QWidget *page() const { return m_page; }
    // The notices shown so far, in order.
    QStringList notices;
    QList<CommonMessage> posted;

    // The overlay routes of the window (sheets, dialogs), bottom to top.
    QList<OverlayRoute *> routes() const
    {
        QList<OverlayRoute *> out;
        for (OverlayRoute *r : OverlayHost::of(m_manager)->routes())
            if (!r->isClosing()) out << r;
        return out;
    }
    template <class T>
    T *find() const
    {
        return m_manager->findChild<T *>();
    }

private:
    QPointer<StatusManager> m_manager;
    QPointer<QWidget> m_page;
};

using SupportPhase = PanelPageState::Phase;

// What a screen reader was told, in order: each focus ("focus: " and the
// name, " (gone)" when its widget has been destroyed since) and each message
// shown ("says: " and its text).
inline QStringList heard(const testsupport::AccessibilityEvents &told)
{
    QStringList out;
    for (const auto &e : told.events()) {
        if (e.type == QAccessible::Focus)
            out << QStringLiteral("focus: ") + e.name + (e.object ? QString() : QStringLiteral(" (gone)"));
        else if (e.type == QAccessible::ObjectShow
                 && (e.role == QAccessible::Notification || e.role == QAccessible::AlertMessage))
            out << QStringLiteral("says: ") + e.name;
    }
    return out;
}

} // namespace supporttest
