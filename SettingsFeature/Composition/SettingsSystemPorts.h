#pragma once

#include "SettingsFeature/Model/SettingsPorts.h"
#include "SettingsFeature/Store/SettingsStoring.h"

namespace qiv {

class GlobalHotkeyRegistrar;
class Sleeper;

// The desktop's side of the settings area, built by the composition. Every
// port must outlive the feature that is given them.
struct SettingsSystemPorts {
    SettingsStoring* store = nullptr;
    AutostartEntryControlling* autostartEntry = nullptr;
    // The global hotkeys' registrar.
    GlobalHotkeyRegistrar* hotkeys = nullptr;
    NotificationStatusReading* notifications = nullptr;
    // The support chat's time limit waits on it.
    Sleeper* sleeper = nullptr;
};

}  // namespace qiv
