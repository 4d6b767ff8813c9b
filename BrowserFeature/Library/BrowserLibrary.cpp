#include "BrowserFeature/Library/BrowserLibrary.h"

namespace qiv {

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
        commit(std::move(next));
    } else {
        auto result = rule(next);
        commit(std::move(next));
        return result;
    }
}

void BrowserLibrary::commit(State next) {
    if (!state_.set(std::move(next))) return;
    if (canPersist_) store_.saveLibrary(state_->snapshot());
}

void BrowserLibrary::recordVisit(const QUrl& url, std::string_view title, Date at) {
    apply([&](State& s) { s.recordVisit(url, title, at); });
}

void BrowserLibrary::updateTitle(std::string_view title, const QUrl& url) {
    apply([&](State& s) { s.updateTitle(title, url); });
}

void BrowserLibrary::removeHistory(const QUrl& url) {
    apply([&](State& s) { s.removeHistory(url); });
}

void BrowserLibrary::clearHistory(std::optional<Date> since) {
    apply([&](State& s) { s.clearHistory(since); });
}

void BrowserLibrary::recordSearch(std::string_view query, Date at) {
    apply([&](State& s) { s.recordSearch(query, at); });
}

void BrowserLibrary::removeRecentSearch(std::string_view query) {
    apply([&](State& s) { s.removeRecentSearch(query); });
}

void BrowserLibrary::clearRecentSearches() {
    apply([&](State& s) { s.clearRecentSearches(); });
}

void BrowserLibrary::clearRecentSearches(std::optional<Date> since) {
    apply([&](State& s) { s.clearRecentSearches(since); });
}

bool BrowserLibrary::toggleBookmark(const QUrl& url, std::string_view title, Date at) {
    return apply([&](State& s) { return s.toggleBookmark(url, title, at); });
}

bool BrowserLibrary::addBookmark(const QUrl& url, std::string_view title, Date at) {
    return apply([&](State& s) { return s.addBookmark(url, title, at); });
}

void BrowserLibrary::updateBookmark(const QUrl& current, std::string_view title, const QUrl& url) {
    apply([&](State& s) { s.updateBookmark(current, title, url); });
}

void BrowserLibrary::removeBookmark(const QUrl& url) {
    apply([&](State& s) { s.removeBookmark(url); });
}

QUrl BrowserLibrary::addShortcut(std::string_view title, const QUrl& url, const std::vector<BrowserShortcut>& defaults) {
    return apply([&](State& s) { return s.addShortcut(title, url, defaults); });
}

void BrowserLibrary::updateShortcut(const QUrl& current, std::string_view title, const QUrl& url,
                                    const std::vector<BrowserShortcut>& defaults) {
    apply([&](State& s) { s.updateShortcut(current, title, url, defaults); });
}

void BrowserLibrary::removeShortcut(const QUrl& url, const std::vector<BrowserShortcut>& defaults) {
    apply([&](State& s) { s.removeShortcut(url, defaults); });
}

void BrowserLibrary::restoreShortcuts(const State& earlier) {
    const BrowserLibrarySnapshot& now = state_->snapshot();
    const BrowserLibrarySnapshot& then = earlier.snapshot();
    commit(State(BrowserLibrarySnapshot(now.history, now.bookmarks, now.recentSearches, then.userShortcuts,
                                        then.removedDefaultShortcuts)));
}

}  // namespace qiv
