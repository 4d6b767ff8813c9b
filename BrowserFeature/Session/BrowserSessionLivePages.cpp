// The live pages: giving the visible, active tab its page, evicting the rest,
// giving memory back, and the session's side of its tabs' objects.
#include "BrowserFeature/Session/BrowserSession.h"

namespace qiv {

void BrowserSession::setVisible(bool visible) {
    isVisible_ = visible;
    if (visible) ensureActivePage();
}

void BrowserSession::ensureActivePage() {
    if (state_->isEnded || !isVisible_) return;
    const auto tab = activeTab();
    auto* controller = activeController();
    if (!tab || !controller || tab->kind == BrowserTabKind::NewTab || !tab->url || controller->isCrashed()) return;
    auto state = edit();
    controller->makePage(*tab->url);
    // Pages playing or capturing media are never evicted; those on their way
    // to their first document only when no other page can go.
    evict(pool_.activate(tab->id(), clock_.now(), mediaPinned(), firstDocumentLoading()).evicted);
}

std::set<std::string> BrowserSession::tabsWhere(bool (BrowserTabController::*holds)() const) const {
    std::set<std::string> ids;
    for (const auto& [id, controller] : controllers_)
        if (((*controller).*holds)()) ids.insert(id);
    return ids;
}

std::set<std::string> BrowserSession::mediaPinned() const {
    return tabsWhere(&BrowserTabController::isMediaActive);
}

std::set<std::string> BrowserSession::firstDocumentLoading() const {
    return tabsWhere(&BrowserTabController::isFirstDocumentLoading);
}

void BrowserSession::evict(const std::vector<std::string>& tabIDs) {
    auto state = edit();
    for (const auto& id : tabIDs) {
        if (auto* controller = tab(id)) {
            controller->evict();
        } else {
            pool_.release(id);
        }
    }
}

void BrowserSession::remakeLivePages() {
    auto state = edit();
    std::vector<std::string> live;
    for (const auto& [id, controller] : controllers_)
        if (controller->page()) live.push_back(id);
    // Each keeps its interaction state, as for memory; the active tab's page
    // comes back at once, the others when they are next shown.
    evict(live);
    ensureActivePage();
}

void BrowserSession::tearDownPage(const std::string& tabID) {
    if (auto* controller = tab(tabID)) {
        controller->tearDownPage();
    } else {
        pool_.release(tabID);
    }
}

void BrowserSession::reclaimMemory() {
    // A page on its way to its first document has no state to keep: torn
    // down in a background tab, its load would be lost until the tab shows.
    auto kept = mediaPinned();
    kept.merge(firstDocumentLoading());
    evict(pool_.reclaimForMemoryPressure(activeTabID(), kept).evicted);
}

void BrowserSession::adopt(const BrowserTabs& tabs) {
    auto state = edit();
    if (!(tabs == state->tabs)) state->tabs = tabs;
    const auto& group = state->tabs.group(scope_);
    // The objects of tabs that left the group go first, their pages with them.
    for (auto entry = controllers_.begin(); entry != controllers_.end();) {
        if (group.tab(entry->first)) {
            ++entry;
            continue;
        }
        auto gone = std::move(entry->second);
        entry = controllers_.erase(entry);
        gone->retire();
    }
    BrowserTabHost& host = *this;
    for (const auto& tab : group.tabs()) {
        if (controllers_.contains(tab.id())) continue;
        controllers_.emplace(
            tab.id(), std::make_unique<BrowserTabController>(tab.id(), host, factory_, library_, clock_, sleeper_));
    }
}

// The tabs' host.

std::optional<BrowserTab> BrowserSession::tabRecord(const std::string& tabID) const {
    return group().tab(tabID);
}

bool BrowserSession::isActiveTab(const std::string& tabID) const {
    return activeTabID() == tabID;
}

bool BrowserSession::rewriteTab(const BrowserTab& tab, const BrowserTab::Changes& changes) {
    std::optional<BrowserTab> updated;
    try {
        updated = tab.updating(changes);
    } catch (const BrowserTabsError&) {
        return false;
    }
    auto state = edit();
    try {
        adopt(state->tabs.updateTab(*updated).tabs);
    } catch (const BrowserTabsError&) {
        // The save below still runs; the tab stays as it was.
    }
    scheduleSave();
    return true;
}

void BrowserSession::tabPagesChanged() {
    ++edit()->pageGeneration;
}

void BrowserSession::openFromPage(const std::string& openerID, const QUrl& url, bool background) {
    const auto opener = group().tab(openerID) ? std::optional(openerID) : std::nullopt;
    open(url, std::nullopt, BrowserOpenDisposition::NewTab, opener, background);
}

}  // namespace qiv
