#pragma once

#include "DomainKit/Browser/BrowserTabGroup.h"

#include <optional>
#include <string>

namespace qiv {

struct BrowserTabsTransition;

// The tab set of a window: a normal group that is never empty and an incognito
// group, each with at most `maxTabs` tabs, ids unique across both. An immutable
// value: every operation returns a transition holding a new, valid set, or
// throws BrowserTabsError and changes nothing.
class BrowserTabs {
public:
    static constexpr int defaultMaxTabs = 30;

    BrowserTabs(BrowserTabGroup normal, BrowserTabGroup incognito, int maxTabs);

    // A fresh window: the one normal tab, active; no incognito tab.
    static BrowserTabs initial(const BrowserTab& tab, int maxTabs = defaultMaxTabs);

    const BrowserTabGroup& normal() const noexcept { return normal_; }
    const BrowserTabGroup& incognito() const noexcept { return incognito_; }
    int maxTabs() const noexcept { return maxTabs_; }
    const BrowserTabGroup& group(BrowserScope scope) const;
    // What the tab store saves: the normal group only.
    const BrowserTabGroup& normalForPersistence() const noexcept { return normal_; }
    // Normal tabs are searched first.
    std::optional<BrowserTab> tab(const std::string& id) const;

    // The tab goes right after its opener (same scope only), else at the end,
    // and becomes its group's active tab.
    BrowserTabsTransition addTab(const BrowserTab& tab, const std::optional<std::string>& openedFrom = {}) const;
    // Makes the tab active and stamps it with `at`.
    BrowserTabsTransition selectTab(const std::string& id, Date at) const;
    // Replaces the tab of the same id in place; its scope cannot change.
    BrowserTabsTransition updateTab(const BrowserTab& tab) const;
    // The index is clamped to the strip.
    BrowserTabsTransition moveTab(const std::string& id, int to) const;
    // Closing the last normal tab needs a normal replacement, which becomes
    // the only normal tab. A closed active tab passes the focus to its right
    // neighbour, or to the new last tab.
    BrowserTabsTransition closeTab(const std::string& id,
                                   const std::optional<BrowserTab>& replacementNormalTab = {}) const;

    bool operator==(const BrowserTabs&) const = default;

private:
    BrowserScope scopeOf(const std::string& id) const;
    BrowserTabs replacing(const BrowserTabGroup& group) const;

    BrowserTabGroup normal_;
    BrowserTabGroup incognito_;
    int maxTabs_;
};

}  // namespace qiv

// Every operation's result; included here so that callers of BrowserTabs have it.
#include "DomainKit/Browser/BrowserTabsTransition.h"
