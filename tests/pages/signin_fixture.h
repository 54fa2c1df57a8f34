#pragma once
// What the sign-in page tests share: the stand-in panel, a clean
// remembered sign-in, English texts and a route opener that records.

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QStringList>

#include "common/account/account_rules.h"
#include "common/account/sign_in_flow.h"
#include "common/panel/api_service.h"
#include "common/panel/config_service.h"
#include "common/panel/standin_process.h"
#include "common/preferences.h"
#include "l10n/app_localizations.h"
#include "pages/page_routes.h"
#include "providers/account.h"
#include "providers/state_fixture.h"
#include "support/test_support.h"

struct RouteLog {
    QStringList routes;
    void install()
    {
        routes.clear();
        pageroutes::setOpener([this](QWidget *, const QString &route) {
            routes << route;
            return true;
        });
    }
};

// Forgets every trace of an earlier case: token, remembered values,
// chosen panel host, account records.
inline void forgetSignIn()
{
    QCoro::waitFor(apiService().clearSavedToken());
    preferences().remove(account::kHasLoggedInBefore);
    ConfigService::setApiBaseUrl(std::nullopt);
    apiService().updateBaseUrl();
    clearAccountData();
}

// Nothing a closed page asked of the panel or the configuration sources is
// still on its way: an answer arriving in the next case would arm its
// timers on that case's clock.
inline bool panelClientsIdle()
{
    return apiService().client()->inFlight() == 0 && configService().client()->inFlight() == 0;
}

// Reads an entry of the credential store; "<none>" when missing.
inline QString stored(const QString &key)
{
    const auto r = QCoro::waitFor(apiService().credentials().read(key));
    if (r.isError()) return QStringLiteral("<error>");
    return r.data->value_or(QStringLiteral("<none>"));
}

inline void prepareSignInTests(StandinProcess &standin)
{
    AppLocalizations::loadForSetting(QStringLiteral("en"));
    resetState();
    QVERIFY(standin.start());
    standin.pointSettingsHere();
}

// Whether the sign-in flow waits on the clock alone: nothing it asked of the
// keyring or the panel is still on its way.
inline bool waitsOnClockOnly(const SignInState &s)
{
    return s.credentialsLoaded && !s.isLoadingConfig && !s.isAutoLoggingIn && !s.isLoading;
}

// Runs the manual clock a second at a time until cond holds. The clock moves
// only while idle holds, so it never runs out a time limit while an answer
// is on its way, however slow the machine.
template <class C, class I>
bool advanceUntil(ManualTimerSource &clock, C cond, I idle, int seconds = 400)
{
    for (int i = 0; i < seconds && !cond(); ++i) {
        if (!QTest::qWaitFor([&] { return cond() || idle(); }, testsupport::kWaitLimitMs)) return false;
        if (cond()) break;
        clock.advance(1000);
    }
    return cond();
}

// No one-line text of a shown label or button is cut off; with
// DOVRIN_SHOT_DIR set the page is also written there as name.png to be
// looked at.
inline void verifyNothingClipped(QWidget &page, const QString &name)
{
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    testsupport::turnLoop();
    for (QLabel *l : page.findChildren<QLabel *>()) {
        if (!l->isVisibleTo(&page) || l->wordWrap() || l->text().isEmpty()) continue;
        QVERIFY2(l->width() >= l->sizeHint().width(), qPrintable(name + ": " + l->text()));
    }
    for (QAbstractButton *b : page.findChildren<QAbstractButton *>()) {
        if (!b->isVisibleTo(&page) || b->text().isEmpty()) continue;
        QVERIFY2(b->width() >= b->sizeHint().width() - 1, qPrintable(name + ": " + b->text()));
    }
    const QString dir = qEnvironmentVariable("DOVRIN_SHOT_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    QVERIFY(page.grab().save(dir + "/" + name + ".png"));
}
