// The ordered tabs: adding, new, select, move, close, reopen, and the end of
// an incognito session.
#include "BrowserFeature/Session/BrowserSession.h"
#include "BrowserFeature/Texts/BrowserStrings.h"

#include "BrowserFeature/Session/BrowserDocumentCommands.h"
#include "BrowserFeature/Session/BrowserNotices.h"
#include "CoreKit/Log.h"

namespace qiv {

namespace {

QString limitText(int limit) {
    return BrowserStrings::tabLimitOpen() + QString::number(limit) + BrowserStrings::tabLimitClose();
}

}  // namespace

BrowserTab BrowserSession::blankTab(BrowserTabKind kind) const {
    return BrowserTab(makeID_(), scope_, kind, std::nullopt, "", false, 0, clock_.now());
}

bool BrowserSession::addTab(const BrowserTab& tab, const std::optional<std::string>& openedFrom) {
    try {
        auto transition = state_->tabs.addTab(tab, openedFrom);
        adopt(transition.tabs);
        return true;
    } catch (const BrowserTabsError& error) {
        if (error.kind() == BrowserTabsError::Kind::LimitExceeded) notices_->show(limitText(error.limit()));
        return false;
    }
}

void BrowserSession::newTab() {
    if (state_->isEnded) return;
    // A line the start-up bench waits for: the command reached the window.
    qCInfo(Log::ui()) << "新标签页命令";
    preparePage();
    if (showsHomePage()) {
        requestFocus(BrowserFocusRequest::Target::HomeSearch);
        return;
    }
    if (const auto active = activeTab(); active && isBlank(*active)) {
        requestFocus(BrowserFocusRequest::Target::AddressBar);
        return;
    }
    auto state = edit();
    if (!addTab(blankTab(), std::nullopt)) return;
    document_->closeFind();
    scheduleSave();
    requestFocus(BrowserFocusRequest::Target::AddressBar);
}

void BrowserSession::preparePage() {
    if (state_->isEnded) return;
    factory_.prepare();
    prepareFirstPage();
}

void BrowserSession::prepareFirstPage() {
    // The window's first web view costs the most to show (its drawing is set
    // up then), so the blank tab about to get an address makes its page now,
    // while the user types. Only while no page lives: that one shows nothing
    // and evicts nothing.
    const auto tab = activeTab();
    auto* controller = activeController();
    if (!isVisible_ || !tab || !controller || !isBlank(*tab)) return;
    for (const auto& [id, other] : controllers_)
        if (other->page()) return;
    auto state = edit();
    if (controller->preparePage()) evict(pool_.activate(tab->id(), clock_.now(), mediaPinned()).evicted);
}

void BrowserSession::goHome() {
    open(state_->configuration.homeURL, std::nullopt, BrowserOpenDisposition::CurrentTab);
}

void BrowserSession::selectTab(const std::string& tabID) {
    if (group().activeTabID() == tabID || !group().tab(tabID)) return;
    auto state = edit();
    try {
        adopt(state->tabs.selectTab(tabID, clock_.now()).tabs);
    } catch (const BrowserTabsError&) {}
    document_->closeFind();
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
    auto state = edit();
    try {
        adopt(state->tabs.moveTab(tabID, to).tabs);
    } catch (const BrowserTabsError&) {}
    scheduleSave();
}

void BrowserSession::closeTab(const std::string& tabID) {
    if (state_->isEnded) return;
    const auto tab = group().tab(tabID);
    const auto position = group().index(tabID);
    if (!tab || !position) return;
    auto state = edit();
    if (tab->url) state->closedTabs.push({*tab->url, tab->title, static_cast<int>(*position)});
    // The tab's object, and all it kept, goes when the tabs no longer hold it.
    tearDownPage(tabID);
    // A download this tab started and the user has not confirmed goes with it.
    if (downloads_) downloads_->cancelConfirmations(tabID);

    if (scope_ == BrowserScope::Incognito) {
        BrowserTabsTransition transition{state->tabs};
        try {
            transition = state->tabs.closeTab(tabID);
        } catch (const BrowserTabsError&) {
            return;
        }
        adopt(transition.tabs);
        document_->closeFind();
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
        adopt(state->tabs.closeTab(tabID, replacement).tabs);
    } catch (const BrowserTabsError&) {
        // The follow-up steps still run.
    }
    document_->closeFind();
    if (wasOnly) requestFocus(BrowserFocusRequest::Target::HomeSearch);
    ensureActivePage();
    scheduleSave();
}

void BrowserSession::closeActiveTab() {
    if (const auto id = activeTabID()) closeTab(*id);
}

void BrowserSession::closeAllTabs() {
    auto state = edit();
    const auto tabs = group().tabs();
    for (auto tab = tabs.rbegin(); tab != tabs.rend(); ++tab) {
        if (state->isEnded) return;
        closeTab(tab->id());
    }
}

void BrowserSession::endSession() {
    if (state_->isEnded) return;
    auto state = edit();
    for (auto& [id, controller] : controllers_) controller->retire();
    controllers_.clear();
    state->closedTabs = BrowserClosedTabStack(BrowserClosedTabStack::defaultLimit);
    state->pendingExternalURL.reset();
    state->pendingFormPrompt.reset();
    state->modal.reset();
    state->find = BrowserFindState{};
    state->notice.reset();
    state->isEnded = true;
    if (onSessionEnded_) onSessionEnded_();
}

void BrowserSession::reopenClosedTab() {
    auto state = edit();
    const auto entry = state->closedTabs.pop();
    if (!entry) return;
    if (const auto active = activeTab(); active && isBlank(*active) && showsHomePage()) {
        open(entry->url, std::nullopt, BrowserOpenDisposition::CurrentTab);
        return;
    }
    if (state->isEnded) return;
    std::optional<BrowserTab> tab;
    try {
        tab.emplace(makeID_(), scope_, BrowserTabKind::Web, entry->url, entry->title, false, 0, clock_.now());
    } catch (const BrowserTabsError&) {
        return;
    }
    if (!addTab(*tab, std::nullopt)) {
        // Kept for a later try, once a tab was closed.
        state->closedTabs.push(*entry);
        return;
    }
    try {
        adopt(state->tabs.moveTab(tab->id(), entry->index).tabs);
    } catch (const BrowserTabsError&) {}
    ensureActivePage();
    scheduleSave();
}

// The closed tabs go with the history they came from.
void BrowserSession::clearAllHistory() {
    auto state = edit();
    library_.clearHistory(std::nullopt);
    library_.clearRecentSearches(std::nullopt);
    state->closedTabs = BrowserClosedTabStack(BrowserClosedTabStack::defaultLimit);
    notices_->show(BrowserStrings::historyCleared());
}

}  // namespace qiv
