#pragma once
// One container per field of the settings document. Each reads its slice
// from globalState().config() when built and, on a change, stores a copy of
// the current document with only that slice replaced. Saving follows from
// configStateProvider, which the application-state manager watches.

#include "models/config.h"
#include "providers/store.h"
#include "state.h"

namespace providers {

template <class T, T Config::*Field>
class ConfigSlice : public store::Container<T> {
public:
    T build() override { return globalState().config().*Field; }
    void onUpdate(const T &value) override
    {
        // Taken at this moment, so edits other containers made just before stay.
        globalState().setConfig(globalState().config().with(Field, value));
    }
    // The shorthand of the settings views: a copy with one field changed.
    template <class F>
    void updateState(F &&fn)
    {
        this->set(fn(this->state()));
    }
};

} // namespace providers

using AppSetting = providers::ConfigSlice<AppSettingProps, &Config::appSetting>;
using WindowSetting = providers::ConfigSlice<WindowProps, &Config::windowProps>;
using VpnSetting = providers::ConfigSlice<VpnProps, &Config::vpnProps>;
using NetworkSetting = providers::ConfigSlice<NetworkProps, &Config::networkProps>;
using ThemeSetting = providers::ConfigSlice<ThemeProps, &Config::themeProps>;
using CurrentProfileId = providers::ConfigSlice<std::optional<QString>, &Config::currentProfileId>;
using AppDAVSetting = providers::ConfigSlice<std::optional<DAV>, &Config::dav>;
using OverrideDns = providers::ConfigSlice<bool, &Config::overrideDns>;
using ProxiesStyleSetting = providers::ConfigSlice<ProxiesStyle, &Config::proxiesStyle>;
using RulesSetting = providers::ConfigSlice<Rules, &Config::rules>;
using PatchClashConfig = providers::ConfigSlice<ClashConfig, &Config::patchClashConfig>;

class ProfilesSetting : public providers::ConfigSlice<Profiles, &Config::profiles> {
public:
    // Replaces the profile with the same id in place, or appends it; the
    // label is made unique and the updating flag cleared.
    void setProfile(const Profile &profile);
    // Removes every profile with that id.
    void deleteProfileById(const QString &id);

private:
    std::optional<QString> uniqueLabel(const std::optional<QString> &label, const QString &id) const;
};

class ScriptsSetting : public providers::ConfigSlice<Scripts, &Config::scripts> {
public:
    // Replaces the first script with the same id in place, or appends it.
    void setScript(const Script &script);
    // Removes the first script with that id.
    void del(const QString &id);
    // Some script has exactly this label.
    bool isExits(const QString &label) const;
};

inline const store::ContainerProvider<AppSetting> appSettingProvider("appSettingProvider");
inline const store::ContainerProvider<WindowSetting> windowSettingProvider("windowSettingProvider");
inline const store::ContainerProvider<VpnSetting> vpnSettingProvider("vpnSettingProvider");
inline const store::ContainerProvider<NetworkSetting> networkSettingProvider("networkSettingProvider");
inline const store::ContainerProvider<ThemeSetting> themeSettingProvider("themeSettingProvider");
inline const store::ContainerProvider<ProfilesSetting> profilesProvider("profilesProvider");
inline const store::ContainerProvider<CurrentProfileId> currentProfileIdProvider("currentProfileIdProvider");
inline const store::ContainerProvider<AppDAVSetting> appDAVSettingProvider("appDAVSettingProvider");
inline const store::ContainerProvider<OverrideDns> overrideDnsProvider("overrideDnsProvider");
inline const store::ContainerProvider<ProxiesStyleSetting> proxiesStyleSettingProvider("proxiesStyleSettingProvider");
inline const store::ContainerProvider<ScriptsSetting> scriptsProvider("scriptsProvider");
inline const store::ContainerProvider<RulesSetting> rulesProvider("rulesProvider");
inline const store::ContainerProvider<PatchClashConfig> patchClashConfigProvider("patchClashConfigProvider");
