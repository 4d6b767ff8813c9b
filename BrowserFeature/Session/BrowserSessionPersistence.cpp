// Restoring and saving the normal tabs: the debounced save, the flush and the
// last write at termination.
#include "BrowserFeature/Session/BrowserSession.h"

#include <algorithm>

namespace qiv {

namespace {

// The debounced save: only the last change within the delay is written.
QCoro::Task<void> saveLater(const BrowserSession* session, LifetimeGuard::Watch alive, BrowserTabRepository* repository,
                            Sleeper& sleeper, Nanoseconds delay, CancelToken token) {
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
    std::optional<BrowserTabGroup> stored;
    try {
        stored = co_await repository_->readNormalTabs();
    } catch (...) {
        // Nothing could be read: the tabs of this run are written as usual.
        if (alive) storedUnread_ = false;
        throw;
    }
    if (!alive) co_return;
    // Merged below, on this turn, or left out for good.
    storedUnread_ = false;
    if (!stored) co_return;

    // Tabs the user opened before the stored ones arrived stay, to the right.
    const bool untouched =
        showsHomePage() && std::none_of(controllers_.begin(), controllers_.end(), [](const auto& entry) {
            const auto& tab = *entry.second;
            return tab.page() && !tab.isPagePrepared();
        });
    std::vector<BrowserTab> current;
    if (!untouched) current = group().tabs();
    const int room = state_->configuration.maxTabs - static_cast<int>(current.size());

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
                     BrowserTabGroup(BrowserScope::Incognito, {}, std::nullopt), state_->configuration.maxTabs);
    } catch (const BrowserTabsError&) {
        // Stored tabs that break the rules together with the current ones are dropped whole.
        co_return;
    }
    {
        auto state = edit();
        adopt(*tabs);
        ensureActivePage();
        if (!untouched) scheduleSave();
    }
    // The window comes back to an empty new-tab page: its search box takes
    // the keyboard, as for a new tab. Asked once the page is drawn.
    if (const auto front = activeTab(); untouched && front && isBlank(*front))
        requestFocus(BrowserFocusRequest::Target::HomeSearch);
}

BrowserTabGroup BrowserSession::persistableGroup() const {
    const auto& normal = state_->tabs.normal();
    std::vector<BrowserTab> kept;
    for (const auto& tab : normal.tabs())
        if (!internalPage(tab.id())) kept.push_back(tab);
    if (kept.size() == normal.tabs().size()) return normal;
    try {
        if (kept.empty()) {
            const BrowserTab blank(makeID_(), BrowserScope::Normal, BrowserTabKind::NewTab, std::nullopt, "", false, 0,
                                   clock_.now());
            return BrowserTabGroup(BrowserScope::Normal, {blank}, blank.id());
        }
        const auto& active = normal.activeTabID();
        const bool activeKept =
            active && std::any_of(kept.begin(), kept.end(), [&](const BrowserTab& tab) { return tab.id() == *active; });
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
    saveTask_ =
        spawn([this, alive = lifetime_.watch(), repository = repository_, &sleeper = sleeper_, delay = saveDelay_](
                  CancelToken token) { return saveLater(this, alive, repository, sleeper, delay, token); },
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

std::optional<BrowserTabGroup> BrowserSession::prepareForTermination() {
    saveTask_.cancel();
    saveTask_ = {};
    terminated_ = true;
    if (storedUnread_) return std::nullopt;
    return persistableGroup();
}

}  // namespace qiv
