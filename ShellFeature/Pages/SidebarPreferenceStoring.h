#pragma once

#include "ShellFeature/Pages/SidebarPreference.h"

namespace qiv {

// Keeps the sidebar preference across launches. The store decides its own
// default and never fails. Main thread.
class SidebarPreferenceStoring {
public:
    virtual ~SidebarPreferenceStoring() = default;

    virtual SidebarPreference loadSidebarPreference() = 0;
    virtual void saveSidebarPreference(SidebarPreference preference) = 0;
};

}  // namespace qiv
