#include "DomainKit/Browser/BrowserTabGroup.h"

#include "DomainKit/Browser/BrowserTabsError.h"

#include <set>

namespace qiv {

BrowserTabGroup::BrowserTabGroup(BrowserScope scope, std::vector<BrowserTab> tabs,
                                 std::optional<std::string> activeTabID)
    : scope_(scope), tabs_(std::move(tabs)), activeTabID_(std::move(activeTabID)) {
    for (const BrowserTab& tab : tabs_) {
        if (tab.scope() != scope_) throw BrowserTabsError::invalid("标签范围必须与标签组一致。");
    }
    std::set<std::string> ids;
    for (const BrowserTab& tab : tabs_) {
        if (!ids.insert(tab.id()).second) throw BrowserTabsError::invalid("同一标签组内的标签 ID 必须唯一。");
    }
    if (activeTabID_) {
        if (!ids.contains(*activeTabID_)) throw BrowserTabsError::invalid("活动标签必须存在于标签组。");
    } else if (!tabs_.empty()) {
        throw BrowserTabsError::invalid("非空标签组必须有活动标签。");
    }
}

std::optional<BrowserTab> BrowserTabGroup::activeTab() const {
    if (!activeTabID_) return std::nullopt;
    return tab(*activeTabID_);
}

std::optional<BrowserTab> BrowserTabGroup::tab(const std::string& id) const {
    if (auto i = index(id)) return tabs_[*i];
    return std::nullopt;
}

std::optional<std::size_t> BrowserTabGroup::index(const std::string& id) const {
    for (std::size_t i = 0; i < tabs_.size(); ++i) {
        if (tabs_[i].id() == id) return i;
    }
    return std::nullopt;
}

}  // namespace qiv
