#pragma once

#include "ShellFeature/Pages/SidebarPreferenceStoring.h"

#include <vector>

namespace qiv {

// The sidebar preference for tests and previews; remembers every save in order.
class InMemorySidebarPreferenceStore final : public SidebarPreferenceStoring {
public:
    explicit InMemorySidebarPreferenceStore(SidebarPreference initial = SidebarPreference::Automatic)
        : value_(initial) {}

    SidebarPreference loadSidebarPreference() override { return value_; }
    void saveSidebarPreference(SidebarPreference preference) override {
        value_ = preference;
        saved_.push_back(preference);
    }

    const std::vector<SidebarPreference>& saved() const { return saved_; }

private:
    SidebarPreference value_;
    std::vector<SidebarPreference> saved_;
};

}  // namespace qiv
