// Tab commands: new, select, move, close, reopen, and the end of an incognito session.
#include "BrowserFeature/Session/BrowserSession.h"

namespace qiv {

void BrowserSession::requestFocus(BrowserFocusRequest::Target target) {
    Change change(*this);
    state_.focusRequest = BrowserFocusRequest{target, state_.focusRequest.serial + 1};
}

void BrowserSession::newTab() {
    if (state_.isEnded) return;
    if (showsHomePage()) {
        requestFocus(BrowserFocusRequest::Target::HomeSearch);
        return;
    }
    if (const auto active = activeTab(); active && isBlank(*active)) {
        requestFocus(BrowserFocusRequest::Target::AddressBar);
        return;
    }
    Change change(*this);
    if (!addTab(blankTab(), std::nullopt)) return;
    closeFind();
    scheduleSave();
    requestFocus(BrowserFocusRequest::Target::AddressBar);
}

void BrowserSession::goHome() {
    open(state_.configuration.homeURL, std::nullopt, BrowserOpenDisposition::CurrentTab);
}

void BrowserSession::selectTab(const std::string& tabID) {
    if (group().activeTabID() == tabID || !group().tab(tabID)) return;
    Change change(*this);
    try {
        adopt(state_.tabs.selectTab(tabID, clock_.now()).tabs);
    } catch (const BrowserTabsError&) {
    }
    closeFind();
    ensureActivePage();
    scheduleSave();
}

void BrowserSession::selectAdjacent(int offset) {
    const auto& tabs = group().tabs();
    const auto active = group().activeTabID();
    if (tabs.size() < 2 || !active) return;
    const auto position = group().index(*active);
    if (!position) return;
    const auto count = static_cast<int>(tabs.size());
    const auto target = (static_cast<int>(*position) + offset + count) % count;
    selectTab(tabs[static_cast<std::size_t>(target)].id());
}

void BrowserSession::moveTab(const std::string& tabID, int to) {
    Change change(*this);
    try {
        adopt(state_.tabs.moveTab(tabID, to).tabs);
    } catch (const BrowserTabsError&) {
    }
    scheduleSave();
}

void BrowserSession::closeTab(const std::string& tabID) {
    if (state_.isEnded) return;
    const auto tab = group().tab(tabID);
    const auto position = group().index(tabID);
    if (!tab || !position) return;
    Change change(*this);
    if (tab->url) state_.closedTabs.push({*tab->url, tab->title, static_cast<int>(*position)});
    tearDownPage(tabID);
    // A download this tab started and the user has not confirmed goes with it.
    if (downloads_) downloads_->cancelConfirmations(tabID);
    savedStates_.erase(tabID);
    state_.runtimes.erase(tabID);
    crashCounts_.erase(tabID);
    dropSearchModel(tabID);
    state_.internalPages.erase(tabID);
    state_.zoomLevels.erase(tabID);

    if (scope_ == BrowserScope::Incognito) {
        BrowserTabsTransition transition{state_.tabs};
        try {
            transition = state_.tabs.closeTab(tabID);
        } catch (const BrowserTabsError&) {
            return;
        }
        adopt(transition.tabs);
        closeFind();
        if (transition.endsIncognitoSession) {
            endSession();
        } else {
            ensureActivePage();
        }
        return;
    }

    const bool wasOnly = group().tabs().size() == 1;
    std::optional<BrowserTab> replacement;
    if (wasOnly) replacement = blankTab();
    try {
        adopt(state_.tabs.closeTab(tabID, replacement).tabs);
    } catch (const BrowserTabsError&) {
        // The follow-up steps still run.
    }
    closeFind();
    if (wasOnly) requestFocus(BrowserFocusRequest::Target::HomeSearch);
    ensureActivePage();
    scheduleSave();
}

void BrowserSession::closeActiveTab() {
    if (const auto id = activeTabID()) closeTab(*id);
}

void BrowserSession::closeAllTabs() {
    Change change(*this);
    const auto tabs = group().tabs();
    for (auto tab = tabs.rbegin(); tab != tabs.rend(); ++tab) {
        if (state_.isEnded) return;
        closeTab(tab->id());
    }
}

void BrowserSession::endSession() {
    if (state_.isEnded) return;
    Change change(*this);
    std::vector<std::string> live;
    for (const auto& [id, page] : pages_) live.push_back(id);
    for (const auto& id : live) tearDownPage(id);
    savedStates_.clear();
    state_.runtimes.clear();
    crashCounts_.clear();
    clearSearch();
    searchModels_.clear();
    state_.internalPages.clear();
    state_.zoomLevels.clear();
    state_.closedTabs = BrowserClosedTabStack(BrowserClosedTabStack::defaultLimit);
    state_.pendingExternalURL.reset();
    state_.pendingFormPrompt.reset();
    state_.modal.reset();
    state_.find = BrowserFindState{};
    state_.notice.reset();
    state_.isEnded = true;
    if (onSessionEnded_) onSessionEnded_();
}

void BrowserSession::reopenClosedTab() {
    Change change(*this);
    const auto entry = state_.closedTabs.pop();
    if (!entry) return;
    if (const auto active = activeTab(); active && isBlank(*active) && showsHomePage()) {
        open(entry->url, std::nullopt, BrowserOpenDisposition::CurrentTab);
        return;
    }
    if (state_.isEnded) return;
    std::optional<BrowserTab> tab;
    try {
        tab.emplace(makeID_(), scope_, BrowserTabKind::Web, entry->url, entry->title, false, 0, clock_.now());
    } catch (const BrowserTabsError&) {
        return;
    }
    if (!addTab(*tab, std::nullopt)) {
        // Kept for a later try, once a tab was closed.
        state_.closedTabs.push(*entry);
        return;
    }
    try {
        adopt(state_.tabs.moveTab(tab->id(), entry->index).tabs);
    } catch (const BrowserTabsError&) {
    }
    ensureActivePage();
    scheduleSave();
}

}  // namespace qiv
