#pragma once
// An application controller over the shared core controller, installed in
// the global state while it lives, in English: what the view tests set up
// once per class.

#include "controller.h"
#include "core/core_controller.h"
#include "l10n/app_localizations.h"
#include "models/config.h"
#include "state.h"

namespace testsupport {

// The settings of a whole-window test: one profile "data" (current), English,
// no update check against the network, the desktop's own proxy settings left
// alone.
inline Config windowTestConfig()
{
    Config config;
    Profile profile;
    profile.id = QStringLiteral("data");
    profile.label = QStringLiteral("data");
    config.profiles = {profile};
    config.currentProfileId = profile.id;
    config.appSetting.locale = QStringLiteral("en");
    config.appSetting.autoCheckUpdate = false;
    config.networkProps.systemProxy = false;
    return config;
}

class InstalledController {
public:
    explicit InstalledController(AppController::Services services = {})
    {
        AppLocalizations::loadForSetting(QStringLiteral("en"));
        m_controller = std::make_unique<AppController>(coreController(), std::move(services));
        globalState().setAppController(m_controller.get());
    }
    ~InstalledController()
    {
        globalState().setAppController(nullptr);
        m_controller.reset();
    }
    InstalledController(const InstalledController &) = delete;
    InstalledController &operator=(const InstalledController &) = delete;
    AppController &controller() const { return *m_controller; }

private:
    std::unique_ptr<AppController> m_controller;
};

} // namespace testsupport
