#include "DomainKit/Browser/BrowserTabs.h"

#include "DomainKit/Browser/BrowserTabsError.h"
#include "DomainKit/Browser/BrowserTabsTransition.h"

#include <algorithm>
#include <set>

namespace qiv {

BrowserTabs::BrowserTabs(BrowserTabGroup normal, BrowserTabGroup incognito, int maxTabs)
    : normal_(std::move(normal)), incognito_(std::move(incognito)), maxTabs_(maxTabs) {
    if (maxTabs_ < 1) throw BrowserTabsError::invalid("标签上限至少为 1。");
    if (normal_.scope() != BrowserScope::Normal || incognito_.scope() != BrowserScope::Incognito) {
        throw BrowserTabsError::invalid("普通与无痕标签组不得互换。");
    }
    if (normal_.tabs().empty()) throw BrowserTabsError::invalid("普通标签组不能为空。");
    const auto limit = static_cast<std::size_t>(maxTabs_);
    if (normal_.tabs().size() > limit || incognito_.tabs().size() > limit) {
        throw BrowserTabsError::invalid("标签数量超过上限。");
    }
    std::set<std::string> ids;
    for (const BrowserTabGroup* group : {&normal_, &incognito_}) {
        for (const BrowserTab& tab : group->tabs()) {
            if (!ids.insert(tab.id()).second) throw BrowserTabsError::invalid("普通与无痕标签组之间的 ID 必须唯一。");
        }
    }
}

BrowserTabs BrowserTabs::initial(const BrowserTab& tab, int maxTabs) {
    if (tab.scope() != BrowserScope::Normal) throw BrowserTabsError::invalid("初始标签必须是普通标签。");
    return BrowserTabs(BrowserTabGroup(BrowserScope::Normal, {tab}, tab.id()),
                       BrowserTabGroup(BrowserScope::Incognito, {}, std::nullopt), maxTabs);
}

const BrowserTabGroup& BrowserTabs::group(BrowserScope scope) const {
    return scope == BrowserScope::Normal ? normal_ : incognito_;
}

std::optional<BrowserTab> BrowserTabs::tab(const std::string& id) const {
    if (auto found = normal_.tab(id)) return found;
    return incognito_.tab(id);
}

BrowserScope BrowserTabs::scopeOf(const std::string& id) const {
    if (normal_.index(id)) return BrowserScope::Normal;
    if (incognito_.index(id)) return BrowserScope::Incognito;
    throw BrowserTabsError::tabNotFound(id);
}

BrowserTabs BrowserTabs::replacing(const BrowserTabGroup& group) const {
    if (group.scope() == BrowserScope::Normal) return BrowserTabs(group, incognito_, maxTabs_);
    return BrowserTabs(normal_, group, maxTabs_);
}

BrowserTabsTransition BrowserTabs::addTab(const BrowserTab& tab, const std::optional<std::string>& openedFrom) const {
    const BrowserTabGroup& target = group(tab.scope());
    if (target.tabs().size() >= static_cast<std::size_t>(maxTabs_)) {
        throw BrowserTabsError::limitExceeded(tab.scope(), maxTabs_);
    }
    if (normal_.index(tab.id()) || incognito_.index(tab.id())) throw BrowserTabsError::duplicateID(tab.id());
    std::vector<BrowserTab> tabs = target.tabs();
    if (openedFrom) {
        const auto opener = target.index(*openedFrom);
        if (!opener) throw BrowserTabsError::invalid("新标签只能插入同一范围的来源标签之后。");
        tabs.insert(tabs.begin() + static_cast<std::ptrdiff_t>(*opener + 1), tab);
    } else {
        tabs.push_back(tab);
    }
    const bool starts = tab.scope() == BrowserScope::Incognito && incognito_.tabs().empty();
    return {replacing(BrowserTabGroup(tab.scope(), std::move(tabs), tab.id())), starts, false};
}

BrowserTabsTransition BrowserTabs::selectTab(const std::string& id, Date at) const {
    const BrowserScope scope = scopeOf(id);
    const BrowserTabGroup& target = group(scope);
    std::vector<BrowserTab> tabs = target.tabs();
    BrowserTab& selected = tabs[*target.index(id)];
    selected = selected.updating({.lastAccessAt = at});
    return {replacing(BrowserTabGroup(scope, std::move(tabs), id)), false, false};
}

BrowserTabsTransition BrowserTabs::updateTab(const BrowserTab& tab) const {
    const BrowserScope scope = scopeOf(tab.id());
    if (tab.scope() != scope) throw BrowserTabsError::invalid("标签范围不可变更。");
    const BrowserTabGroup& target = group(scope);
    std::vector<BrowserTab> tabs = target.tabs();
    tabs[*target.index(tab.id())] = tab;
    return {replacing(BrowserTabGroup(scope, std::move(tabs), target.activeTabID())), false, false};
}

BrowserTabsTransition BrowserTabs::moveTab(const std::string& id, int to) const {
    const BrowserScope scope = scopeOf(id);
    const BrowserTabGroup& target = group(scope);
    const auto from = target.index(id);
    if (!from) throw BrowserTabsError::tabNotFound(id);
    std::vector<BrowserTab> tabs = target.tabs();
    BrowserTab moved = tabs[*from];
    tabs.erase(tabs.begin() + static_cast<std::ptrdiff_t>(*from));
    const auto destination = std::clamp<std::ptrdiff_t>(to, 0, static_cast<std::ptrdiff_t>(tabs.size()));
    tabs.insert(tabs.begin() + destination, std::move(moved));
    return {replacing(BrowserTabGroup(scope, std::move(tabs), target.activeTabID())), false, false};
}

BrowserTabsTransition BrowserTabs::closeTab(const std::string& id,
                                            const std::optional<BrowserTab>& replacementNormalTab) const {
    const BrowserScope scope = scopeOf(id);
    const BrowserTabGroup& target = group(scope);
    const auto position = target.index(id);
    if (!position) throw BrowserTabsError::tabNotFound(id);
    std::vector<BrowserTab> tabs = target.tabs();
    tabs.erase(tabs.begin() + static_cast<std::ptrdiff_t>(*position));

    if (scope == BrowserScope::Normal && tabs.empty()) {
        if (!replacementNormalTab || replacementNormalTab->scope() != BrowserScope::Normal) {
            throw BrowserTabsError::invalid("关闭最后一个普通标签时必须新建普通标签。");
        }
        const std::string& newID = replacementNormalTab->id();
        if (newID == id || incognito_.index(newID)) throw BrowserTabsError::duplicateID(newID);
        return {replacing(BrowserTabGroup(BrowserScope::Normal, {*replacementNormalTab}, newID)), false, false};
    }

    std::optional<std::string> active = target.activeTabID();
    if (active && *active == id) {
        if (tabs.empty()) {
            active.reset();
        } else {
            active = tabs[std::min(*position, tabs.size() - 1)].id();
        }
    }
    const bool ends = scope == BrowserScope::Incognito && tabs.empty();
    return {replacing(BrowserTabGroup(scope, std::move(tabs), std::move(active))), false, ends};
}

}  // namespace qiv
