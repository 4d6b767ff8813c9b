#pragma once

#include "DomainKit/Browser/BrowserTab.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace qiv {

// The tabs of one scope in strip order, with the active one. Built only
// through the checking constructor (BrowserTabsError::invalid): every tab of
// the scope, ids distinct, an active id exactly when there are tabs, naming one
// of them. The tabs themselves are not re-checked.
class BrowserTabGroup {
public:
    BrowserTabGroup(BrowserScope scope, std::vector<BrowserTab> tabs, std::optional<std::string> activeTabID);

    BrowserScope scope() const noexcept { return scope_; }
    const std::vector<BrowserTab>& tabs() const noexcept { return tabs_; }
    const std::optional<std::string>& activeTabID() const noexcept { return activeTabID_; }

    std::optional<BrowserTab> activeTab() const;
    std::optional<BrowserTab> tab(const std::string& id) const;
    std::optional<std::size_t> index(const std::string& id) const;

    bool operator==(const BrowserTabGroup&) const = default;

private:
    BrowserScope scope_;
    std::vector<BrowserTab> tabs_;
    std::optional<std::string> activeTabID_;
};

}  // namespace qiv
