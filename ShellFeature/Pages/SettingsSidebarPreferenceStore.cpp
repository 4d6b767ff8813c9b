#include "ShellFeature/Pages/SettingsSidebarPreferenceStore.h"

#include "CoreKit/Log.h"

namespace qiv {

SidebarPreference SettingsSidebarPreferenceStore::loadSidebarPreference() {
    const std::optional<std::string> word = settings_.string(key);
    if (!word) return SidebarPreference::Automatic;
    return fromWire<SidebarPreference>(*word).value_or(SidebarPreference::Automatic);
}

void SettingsSidebarPreferenceStore::saveSidebarPreference(SidebarPreference preference) {
    if (!settings_.setString(key, std::string(toWire(preference)))) {
        qCWarning(Log::app()) << "侧栏偏好未能保存";
    }
}

}  // namespace qiv
