#include "BrowserFeature/Library/BrowserLibrary.h"

#include <exception>
#include <string>
#include <utility>

namespace qiv {

BrowserLibrary::BrowserLibrary(BrowserLibraryStoring& store, DeferredLoad, QObject* parent)
    : QObject(parent), store_(store), loading_(true) {}

void BrowserLibrary::finishLoading(std::optional<BrowserLibrarySnapshot> loaded, Date now) {
    if (!loading_) return;
    loading_ = false;
    auto changes = std::exchange(changesWhileLoading_, {});
    // Unreadable: what happened meanwhile stays, in memory only.
    if (!loaded) return;
    State next(*loaded, now);
    for (auto& change : changes) {
        // Each on a copy, adopted only when it succeeds, as when it was first made.
        State attempt = next;
        try {
            change(attempt);
            next = std::move(attempt);
        } catch (const std::exception&) {}
    }
    canPersist_ = true;
    // Never saved for the load alone: the cleaned library reaches the store with the next change.
    if (state_.set(std::move(next)) && !changes.empty()) store_.saveLibrary(state_->snapshot());
}

BrowserLibrary::BrowserLibrary(BrowserLibraryStoring& store, Date now, QObject* parent)
    : QObject(parent), store_(store) {
    // Never saved here: the cleaned library reaches the store with the next change.
    if (auto loaded = store_.loadLibrary()) {
        state_.set(State(*loaded, now));
        canPersist_ = true;
    }
}

template <class Rule>
auto BrowserLibrary::apply(Rule rule) {
    State next = state_.get();
    if constexpr (std::is_void_v<decltype(rule(next))>) {
        rule(next);
        remember(rule);
        commit(std::move(next));
    } else {
        auto result = rule(next);
        remember(rule);
        commit(std::move(next));
        return result;
    }
}

template <class Rule>
void BrowserLibrary::remember(const Rule& rule) {
    if (loading_) changesWhileLoading_.push_back([rule](State& s) mutable { (void)rule(s); });
}

void BrowserLibrary::commit(State next) {
    if (!state_.set(std::move(next))) return;
    if (canPersist_) store_.saveLibrary(state_->snapshot());
}

void BrowserLibrary::recordVisit(const QUrl& url, std::string_view title, Date at) {
    apply([url, title = std::string(title), at](State& s) { s.recordVisit(url, title, at); });
}

void BrowserLibrary::updateTitle(std::string_view title, const QUrl& url) {
    apply([title = std::string(title), url](State& s) { s.updateTitle(title, url); });
}

void BrowserLibrary::removeHistory(const QUrl& url) {
    apply([url](State& s) { s.removeHistory(url); });
}

void BrowserLibrary::clearHistory(std::optional<Date> since) {
    apply([since](State& s) { s.clearHistory(since); });
}

void BrowserLibrary::recordSearch(std::string_view query, Date at) {
    apply([query = std::string(query), at](State& s) { s.recordSearch(query, at); });
}

void BrowserLibrary::removeRecentSearch(std::string_view query) {
    apply([query = std::string(query)](State& s) { s.removeRecentSearch(query); });
}

void BrowserLibrary::clearRecentSearches() {
    apply([](State& s) { s.clearRecentSearches(); });
}

void BrowserLibrary::clearRecentSearches(std::optional<Date> since) {
    apply([since](State& s) { s.clearRecentSearches(since); });
}

bool BrowserLibrary::toggleBookmark(const QUrl& url, std::string_view title, Date at) {
    return apply([url, title = std::string(title), at](State& s) { return s.toggleBookmark(url, title, at); });
}

bool BrowserLibrary::addBookmark(const QUrl& url, std::string_view title, Date at) {
    return apply([url, title = std::string(title), at](State& s) { return s.addBookmark(url, title, at); });
}

void BrowserLibrary::updateBookmark(const QUrl& current, std::string_view title, const QUrl& url) {
    apply([current, title = std::string(title), url](State& s) { s.updateBookmark(current, title, url); });
}

void BrowserLibrary::removeBookmark(const QUrl& url) {
    apply([url](State& s) { s.removeBookmark(url); });
}

QUrl BrowserLibrary::addShortcut(std::string_view title, const QUrl& url,
                                 const std::vector<BrowserShortcut>& defaults) {
    return apply([title = std::string(title), url, defaults](State& s) { return s.addShortcut(title, url, defaults); });
}

void BrowserLibrary::updateShortcut(const QUrl& current, std::string_view title, const QUrl& url,
                                    const std::vector<BrowserShortcut>& defaults) {
    apply([current, title = std::string(title), url, defaults](State& s) {
        s.updateShortcut(current, title, url, defaults);
    });
}

void BrowserLibrary::removeShortcut(const QUrl& url, const std::vector<BrowserShortcut>& defaults) {
    apply([url, defaults](State& s) { s.removeShortcut(url, defaults); });
}

void BrowserLibrary::restoreShortcuts(const State& earlier) {
    apply(
        [shortcuts = earlier.snapshot().userShortcuts, removed = earlier.snapshot().removedDefaultShortcuts](State& s) {
            const BrowserLibrarySnapshot& now = s.snapshot();
            s = State(BrowserLibrarySnapshot(now.history, now.bookmarks, now.recentSearches, shortcuts, removed));
        });
}

}  // namespace qiv
