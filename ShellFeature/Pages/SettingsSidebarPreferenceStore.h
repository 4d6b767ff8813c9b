#pragma once

#include "CoreKit/KeyValueStore.h"
#include "ShellFeature/Pages/SidebarPreferenceStoring.h"

namespace qiv {

// The sidebar preference in the application's settings, as its plain word
// under "shell.sidebarPreference". Anything but "expanded" or "collapsed",
// compared exactly, loads as automatic and stays stored until the next save.
// Nothing is cached. `settings` must outlive the store.
class SettingsSidebarPreferenceStore final : public SidebarPreferenceStoring {
public:
    static constexpr const char* key = "shell.sidebarPreference";

    explicit SettingsSidebarPreferenceStore(KeyValueStore& settings) : settings_(settings) {}

    SidebarPreference loadSidebarPreference() override;
    // A refused write is dropped: the preference is a convenience, and the next toggle tries again.
    void saveSidebarPreference(SidebarPreference preference) override;

private:
    KeyValueStore& settings_;
};

}  // namespace qiv
