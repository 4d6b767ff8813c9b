// Restoring and saving the normal tabs, and giving the active tab its page.
#include "BrowserFeature/Session/BrowserSession.h"

#include <algorithm>
#include <set>

namespace qiv {

namespace {

// The debounced save: only the last change within the delay is written.
QCoro::Task<void> saveLater(const BrowserSession* session, LifetimeGuard::Watch alive,
                            BrowserTabRepository* repository, Sleeper& sleeper, Nanoseconds delay,
                            CancelToken token) {
    if (delay > Nanoseconds::zero()) co_await sleeper.sleepQuietly(delay, token);
    if (token.isCancelled() || !alive) co_return;
    auto group = session->persistableGroup();
    try {
        co_await repository->writeNormalTabs(std::move(group));
    } catch (const std::exception&) {
        // The next change schedules another save.
    }
}

}  // namespace

QCoro::Task<void> BrowserSession::restore() {
    if (scope_ != BrowserScope::Normal || !repository_) co_return;
    const auto alive = lifetime_.watch();
    auto stored = co_await repository_->readNormalTabs();
    if (!alive) co_return;
    if (!stored) co_return;

    // Tabs the user opened before the stored ones arrived stay, to the right.
    const bool untouched = showsHomePage() && pages_.empty();
    std::vector<BrowserTab> current;
    if (!untouched) current = group().tabs();
    const int room = state_.configuration.maxTabs - static_cast<int>(current.size());

    std::vector<BrowserTab> candidates;
    for (const auto& tab : stored->tabs()) {
        const bool clashes =
            std::any_of(current.begin(), current.end(), [&](const BrowserTab& c) { return c.id() == tab.id(); });
        if (!clashes) candidates.push_back(tab);
    }
    const auto keep = static_cast<std::size_t>(std::max(0, room));
    std::vector<BrowserTab> merged(candidates.end() - static_cast<std::ptrdiff_t>(std::min(keep, candidates.size())),
                                   candidates.end());
    merged.insert(merged.end(), current.begin(), current.end());
    if (merged.empty()) co_return;

    std::optional<std::string> active;
    if (untouched) {
        const auto& storedActive = stored->activeTabID();
        const bool present = storedActive && std::any_of(merged.begin(), merged.end(), [&](const BrowserTab& tab) {
                                 return tab.id() == *storedActive;
                             });
        active = present ? storedActive : std::optional(merged.back().id());
    } else {
        active = group().activeTabID();
    }

    std::optional<BrowserTabs> tabs;
    try {
        tabs.emplace(BrowserTabGroup(BrowserScope::Normal, std::move(merged), active),
                     BrowserTabGroup(BrowserScope::Incognito, {}, std::nullopt), state_.configuration.maxTabs);
    } catch (const BrowserTabsError&) {
        // Stored tabs that break the rules together with the current ones are dropped whole.
        co_return;
    }
    Change change(*this);
    state_.tabs = std::move(*tabs);
    ensureActivePage();
    if (!untouched) scheduleSave();
}

void BrowserSession::setVisible(bool visible) {
    isVisible_ = visible;
    if (visible) ensureActivePage();
}

bool BrowserSession::isCrashed(const std::string& tabID) const {
    const auto found = state_.runtimes.find(tabID);
    return found != state_.runtimes.end() && found->second.error &&
           found->second.error->kind() == BrowserPageError::Kind::Crashed;
}

void BrowserSession::ensureActivePage() {
    if (state_.isEnded || !isVisible_) return;
    const auto tab = activeTab();
    if (!tab || tab->kind == BrowserTabKind::NewTab || !tab->url || isCrashed(tab->id())) return;
    const auto& id = tab->id();
    Change change(*this);
    if (!pages_.contains(id)) {
        auto made = factory_.makePage(id, BrowserWebPageEventsLink(this, lifetime_.watch()));
        auto& page = *made;
        pages_[id] = std::move(made);
        if (const auto zoom = state_.zoomLevels.find(id); zoom != state_.zoomLevels.end()) page.setZoom(zoom->second);
        if (const auto runtime = state_.runtimes.find(id); runtime != state_.runtimes.end()) {
            runtime->second.committedURL.reset();
            runtime->second.pendingNavigation.reset();
        }
        std::optional<BrowserPageInteractionState> saved;
        if (const auto found = savedStates_.find(id); found != savedStates_.end()) {
            saved = std::move(found->second);
            savedStates_.erase(found);
        }
        if (!saved || !page.restoreInteractionState(*saved)) page.load(*tab->url);
        ++state_.pageGeneration;
    }
    // Pages playing or capturing media are never evicted.
    std::set<std::string> pinned;
    for (const auto& [pageID, page] : pages_)
        if (page->isMediaActive()) pinned.insert(pageID);
    evict(pool_.activate(id, clock_.now(), pinned).evicted);
}

void BrowserSession::evict(const std::vector<std::string>& tabIDs) {
    Change change(*this);
    for (const auto& id : tabIDs) {
        if (const auto found = pages_.find(id); found != pages_.end()) {
            if (auto saved = found->second->saveInteractionState()) savedStates_[id] = std::move(*saved);
        }
        tearDownPage(id);
    }
}

void BrowserSession::tearDownPage(const std::string& tabID) {
    pool_.release(tabID);
    const auto found = pages_.find(tabID);
    if (found == pages_.end()) return;
    Change change(*this);
    auto page = std::move(found->second);
    pages_.erase(found);
    if (const auto runtime = state_.runtimes.find(tabID); runtime != state_.runtimes.end()) {
        runtime->second.pendingNavigation.reset();
        runtime->second.committedURL.reset();
    }
    page->tearDown();
    ++state_.pageGeneration;
}

BrowserTabGroup BrowserSession::persistableGroup() const {
    const auto& normal = state_.tabs.normal();
    std::vector<BrowserTab> kept;
    for (const auto& tab : normal.tabs())
        if (!state_.internalPages.contains(tab.id())) kept.push_back(tab);
    if (kept.size() == normal.tabs().size()) return normal;
    try {
        if (kept.empty()) {
            const BrowserTab blank(makeID_(), BrowserScope::Normal, BrowserTabKind::NewTab, std::nullopt, "", false,
                                   0, clock_.now());
            return BrowserTabGroup(BrowserScope::Normal, {blank}, blank.id());
        }
        const auto& active = normal.activeTabID();
        const bool activeKept = active && std::any_of(kept.begin(), kept.end(),
                                                      [&](const BrowserTab& tab) { return tab.id() == *active; });
        const std::string activeID = activeKept ? *active : kept.back().id();
        return BrowserTabGroup(BrowserScope::Normal, std::move(kept), activeID);
    } catch (const BrowserTabsError&) {
        return normal;
    }
}

void BrowserSession::scheduleSave() {
    // The termination write is the last word of this session.
    if (!repository_ || terminated_) return;
    saveTask_.cancel();
    saveTask_ = spawn(
        [this, alive = lifetime_.watch(), repository = repository_, &sleeper = sleeper_,
         delay = saveDelay_](CancelToken token) { return saveLater(this, alive, repository, sleeper, delay, token); },
        this);
}

QCoro::Task<void> BrowserSession::flush() {
    saveTask_.cancel();
    saveTask_ = {};
    if (!repository_ || terminated_) co_return;
    try {
        co_await repository_->writeNormalTabs(persistableGroup());
    } catch (const std::exception&) {
        // As with the debounced save: nothing is reported.
    }
}

BrowserTabGroup BrowserSession::prepareForTermination() {
    saveTask_.cancel();
    saveTask_ = {};
    terminated_ = true;
    return persistableGroup();
}

}  // namespace qiv
