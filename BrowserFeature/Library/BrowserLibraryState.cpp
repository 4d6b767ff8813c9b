#include "BrowserFeature/Library/BrowserLibraryState.h"

#include "BrowserFeature/Library/BrowserLibraryText.h"
#include "BrowserFeature/Rules/BrowserAddressDisplay.h"
#include "CoreKit/Unicode.h"
#include "DomainKit/Config/ValidateRemoteURLUseCase.h"

#include <algorithm>
#include <map>
#include <set>

namespace qiv {

namespace {

std::string urlText(const QUrl& url) {
    return url.toString(QUrl::FullyEncoded).toStdString();
}

bool isRefusedInQueries(char32_t c) {
    return c < 0x20 || c == 0x7F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// An empty cleaned title becomes the address's display host.
std::string shortcutTitle(std::string_view title, const QUrl& url) {
    std::string cleaned = BrowserAddressDisplay::cleanTitle(title);
    return cleaned.empty() ? BrowserAddressDisplay::host(url) : cleaned;
}

template <class Entry, class DateOf>
void sortNewestFirst(std::vector<Entry>& entries, DateOf dateOf) {
    std::stable_sort(entries.begin(), entries.end(),
                     [&](const Entry& a, const Entry& b) { return dateOf(a) > dateOf(b); });
}

// History and bookmarks alike: newest first, accepted addresses, one entry per address.
template <class Entry, class DateOf>
std::vector<Entry> sanitizedPages(std::vector<Entry> entries, DateOf dateOf, std::size_t limit) {
    sortNewestFirst(entries, dateOf);
    std::vector<Entry> kept;
    std::set<std::string> seen;
    for (Entry& entry : entries) {
        const auto url = BrowserLibraryState::acceptedURL(entry.url);
        if (!url || !seen.insert(urlText(*url)).second) continue;
        entry.url = *url;
        entry.title = BrowserAddressDisplay::cleanTitle(entry.title);
        kept.push_back(std::move(entry));
        if (kept.size() == limit) break;
    }
    return kept;
}

template <class Entry>
std::size_t countSince(const std::vector<Entry>& entries, std::optional<Date> since, Date Entry::*date) {
    if (!since) return entries.size();
    return static_cast<std::size_t>(
        std::count_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.*date >= *since; }));
}

template <class Entry>
void removeSince(std::vector<Entry>& entries, std::optional<Date> since, Date Entry::*date) {
    if (!since) {
        entries.clear();
        return;
    }
    std::erase_if(entries, [&](const Entry& e) { return e.*date >= *since; });
}

}  // namespace

BrowserLibraryState::BrowserLibraryState(const BrowserLibrarySnapshot& snapshot, std::optional<Date> now)
    : snapshot_(sanitized(snapshot)) {
    if (now) snapshot_.history = pruned(std::move(snapshot_.history), *now);
}

std::optional<QUrl> BrowserLibraryState::acceptedURL(const QUrl& url) {
    return ValidateRemoteURLUseCase{}(urlText(url), RemoteURLPurpose::Navigate).url;
}

BrowserLibrarySnapshot BrowserLibraryState::sanitized(const BrowserLibrarySnapshot& snapshot) {
    BrowserLibrarySnapshot result;
    result.history = sanitizedPages(
        snapshot.history, [](const BrowserHistoryEntry& e) { return e.visitedAt; }, historyLimit);
    result.bookmarks =
        sanitizedPages(snapshot.bookmarks, [](const BrowserBookmark& e) { return e.createdAt; }, bookmarkLimit);

    std::vector<BrowserRecentSearch> searches = snapshot.recentSearches;
    sortNewestFirst(searches, [](const BrowserRecentSearch& e) { return e.lastAt; });
    std::set<std::string> seenQueries;
    for (const BrowserRecentSearch& search : searches) {
        const auto query = normalizedQuery(search.query);
        if (!query || !seenQueries.insert(BrowserLibraryText::canonical(*query)).second) continue;
        result.recentSearches.push_back({*query, search.lastAt, std::max<std::int64_t>(search.count, 1)});
        if (result.recentSearches.size() == recentSearchLimit) break;
    }

    std::set<std::string> seenShortcuts;
    for (const BrowserShortcut& shortcut : snapshot.userShortcuts) {
        const auto url = acceptedURL(shortcut.url);
        if (!url || !seenShortcuts.insert(urlText(*url)).second) continue;
        result.userShortcuts.push_back({BrowserAddressDisplay::cleanTitle(shortcut.title), *url});
        if (result.userShortcuts.size() == userShortcutLimit) break;
    }

    // Keyed by text: de-duplicated and ascending as strings.
    std::map<std::string, QUrl> removed;
    for (const QUrl& url : snapshot.removedDefaultShortcuts) {
        if (const auto accepted = acceptedURL(url)) removed.emplace(urlText(*accepted), *accepted);
    }
    for (const auto& entry : removed) result.removedDefaultShortcuts.push_back(entry.second);
    return result;
}

std::vector<BrowserHistoryEntry> BrowserLibraryState::pruned(std::vector<BrowserHistoryEntry> history, Date now) {
    const Date cutOff = now - historyMaxAge;
    std::erase_if(history, [&](const BrowserHistoryEntry& e) { return e.visitedAt < cutOff; });
    if (history.size() > historyLimit) history.resize(historyLimit);
    return history;
}

std::optional<std::string> BrowserLibraryState::normalizedQuery(std::string_view query) {
    std::u32string joined;
    bool pendingSpace = false;
    for (char32_t c : unicode::toScalars(query)) {
        if (unicode::isWhitespace(c)) {
            pendingSpace = !joined.empty();
            continue;
        }
        if (isRefusedInQueries(c)) return std::nullopt;
        if (pendingSpace) joined.push_back(U' ');
        pendingSpace = false;
        joined.push_back(c);
    }
    if (joined.empty()) return std::nullopt;
    std::string result = unicode::fromScalars(joined);
    if (unicode::graphemeCount(result) > maxQueryLength) return std::nullopt;
    return result;
}

std::vector<BrowserRecentSearch> BrowserLibraryState::displayedRecentSearches() const {
    const auto& all = snapshot_.recentSearches;
    return {all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min(all.size(), recentSearchDisplayLimit))};
}

BrowserLibraryState BrowserLibraryState::incognitoSuggestionSource() const {
    BrowserLibraryState copy = *this;
    copy.snapshot_.history.clear();
    copy.snapshot_.recentSearches.clear();
    return copy;
}

void BrowserLibraryState::recordVisit(const QUrl& url, std::string_view title, Date at) {
    const auto accepted = acceptedURL(url);
    if (!accepted) return;
    std::string cleaned = BrowserAddressDisplay::cleanTitle(title);
    auto& history = snapshot_.history;
    const auto known = std::find_if(history.begin(), history.end(), [&](const auto& e) { return e.url == *accepted; });
    if (known != history.end()) {
        // An empty new title never wipes a known one.
        if (cleaned.empty()) cleaned = known->title;
        history.erase(known);
    }
    history.insert(history.begin(), BrowserHistoryEntry{*accepted, std::move(cleaned), at});
    history = pruned(std::move(history), at);
}

void BrowserLibraryState::updateTitle(std::string_view title, const QUrl& url) {
    std::string cleaned = BrowserAddressDisplay::cleanTitle(title);
    if (cleaned.empty()) return;
    auto& history = snapshot_.history;
    const auto entry = std::find_if(history.begin(), history.end(), [&](const auto& e) { return e.url == url; });
    if (entry != history.end()) entry->title = std::move(cleaned);
}

void BrowserLibraryState::removeHistory(const QUrl& url) {
    std::erase_if(snapshot_.history, [&](const BrowserHistoryEntry& e) { return e.url == url; });
}

void BrowserLibraryState::clearHistory(std::optional<Date> since) {
    removeSince(snapshot_.history, since, &BrowserHistoryEntry::visitedAt);
}

std::size_t BrowserLibraryState::historyCount(std::optional<Date> since) const {
    return countSince(snapshot_.history, since, &BrowserHistoryEntry::visitedAt);
}

std::optional<std::string> BrowserLibraryState::recordSearch(std::string_view query, Date at) {
    auto normalized = normalizedQuery(query);
    if (!normalized) return std::nullopt;
    auto& searches = snapshot_.recentSearches;
    std::int64_t count = 1;
    const auto known = std::find_if(searches.begin(), searches.end(),
                                    [&](const auto& e) { return BrowserLibraryText::equal(e.query, *normalized); });
    if (known != searches.end()) {
        count = known->count + 1;
        searches.erase(known);
    }
    searches.insert(searches.begin(), BrowserRecentSearch{*normalized, at, count});
    if (searches.size() > recentSearchLimit) searches.resize(recentSearchLimit);
    return normalized;
}

void BrowserLibraryState::removeRecentSearch(std::string_view query) {
    std::erase_if(snapshot_.recentSearches,
                  [&](const BrowserRecentSearch& e) { return BrowserLibraryText::equal(e.query, query); });
}

void BrowserLibraryState::clearRecentSearches(std::optional<Date> since) {
    removeSince(snapshot_.recentSearches, since, &BrowserRecentSearch::lastAt);
}

std::size_t BrowserLibraryState::recentSearchCount(std::optional<Date> since) const {
    return countSince(snapshot_.recentSearches, since, &BrowserRecentSearch::lastAt);
}

bool BrowserLibraryState::isBookmarked(const QUrl& url) const {
    return std::any_of(snapshot_.bookmarks.begin(), snapshot_.bookmarks.end(),
                       [&](const BrowserBookmark& b) { return b.url == url; });
}

bool BrowserLibraryState::toggleBookmark(const QUrl& url, std::string_view title, Date at) {
    const auto accepted = acceptedURL(url);
    if (!accepted) return false;
    auto& bookmarks = snapshot_.bookmarks;
    const auto known = std::find_if(bookmarks.begin(), bookmarks.end(), [&](const auto& b) { return b.url == *accepted; });
    if (known != bookmarks.end()) {
        bookmarks.erase(known);
        return false;
    }
    if (bookmarks.size() >= bookmarkLimit) throw BrowserLibraryError::bookmarkLimitReached(static_cast<int>(bookmarkLimit));
    bookmarks.insert(bookmarks.begin(), BrowserBookmark{*accepted, BrowserAddressDisplay::cleanTitle(title), at});
    return true;
}

bool BrowserLibraryState::addBookmark(const QUrl& url, std::string_view title, Date at) {
    const auto accepted = acceptedURL(url);
    if (!accepted) throw BrowserLibraryError::invalidURL();
    auto& bookmarks = snapshot_.bookmarks;
    std::string cleaned = BrowserAddressDisplay::cleanTitle(title);
    const auto known = std::find_if(bookmarks.begin(), bookmarks.end(), [&](const auto& b) { return b.url == *accepted; });
    if (known != bookmarks.end()) {
        if (!cleaned.empty()) known->title = std::move(cleaned);
        return false;
    }
    if (bookmarks.size() >= bookmarkLimit) throw BrowserLibraryError::bookmarkLimitReached(static_cast<int>(bookmarkLimit));
    bookmarks.insert(bookmarks.begin(), BrowserBookmark{*accepted, std::move(cleaned), at});
    return true;
}

void BrowserLibraryState::updateBookmark(const QUrl& current, std::string_view title, const QUrl& url) {
    auto& bookmarks = snapshot_.bookmarks;
    const auto found = std::find_if(bookmarks.begin(), bookmarks.end(), [&](const auto& b) { return b.url == current; });
    if (found == bookmarks.end()) return;
    const auto accepted = acceptedURL(url);
    if (!accepted) throw BrowserLibraryError::invalidURL();
    if (*accepted != current && isBookmarked(*accepted)) throw BrowserLibraryError::duplicateBookmark();
    found->url = *accepted;
    found->title = BrowserAddressDisplay::cleanTitle(title);
}

void BrowserLibraryState::removeBookmark(const QUrl& url) {
    std::erase_if(snapshot_.bookmarks, [&](const BrowserBookmark& b) { return b.url == url; });
}

std::vector<BrowserShortcut> BrowserLibraryState::shortcuts(const std::vector<BrowserShortcut>& defaults) const {
    const auto& removed = snapshot_.removedDefaultShortcuts;
    const auto& users = snapshot_.userShortcuts;
    std::vector<BrowserShortcut> visible;
    for (const BrowserShortcut& shortcut : defaults) {
        const bool hidden = std::find(removed.begin(), removed.end(), shortcut.url) != removed.end() ||
                            std::any_of(users.begin(), users.end(), [&](const auto& u) { return u.url == shortcut.url; });
        if (!hidden) visible.push_back(shortcut);
    }
    visible.insert(visible.end(), users.begin(), users.end());
    return visible;
}

QUrl BrowserLibraryState::addShortcut(std::string_view title, const QUrl& url,
                                      const std::vector<BrowserShortcut>& defaults) {
    const auto accepted = acceptedURL(url);
    if (!accepted) throw BrowserLibraryError::invalidURL();
    std::string name = shortcutTitle(title, *accepted);
    std::erase(snapshot_.removedDefaultShortcuts, *accepted);
    auto& users = snapshot_.userShortcuts;
    const auto own = std::find_if(users.begin(), users.end(), [&](const auto& u) { return u.url == *accepted; });
    if (own != users.end()) {
        own->title = std::move(name);
        return *accepted;
    }
    const auto builtIn = std::find_if(defaults.begin(), defaults.end(), [&](const auto& d) { return d.url == *accepted; });
    // The default itself shows again; nothing of the user's is needed.
    if (builtIn != defaults.end() && BrowserLibraryText::equal(builtIn->title, name)) return *accepted;
    if (users.size() >= userShortcutLimit) throw BrowserLibraryError::shortcutLimitReached(static_cast<int>(userShortcutLimit));
    users.push_back({std::move(name), *accepted});
    return *accepted;
}

void BrowserLibraryState::updateShortcut(const QUrl& current, std::string_view title, const QUrl& url,
                                         const std::vector<BrowserShortcut>& defaults) {
    const auto accepted = acceptedURL(url);
    if (!accepted) throw BrowserLibraryError::invalidURL();
    if (*accepted != current) {
        const auto visible = shortcuts(defaults);
        if (std::any_of(visible.begin(), visible.end(), [&](const auto& s) { return s.url == *accepted; })) {
            throw BrowserLibraryError::duplicateBookmark();
        }
    }
    std::string name = shortcutTitle(title, *accepted);
    auto& users = snapshot_.userShortcuts;
    const auto own = std::find_if(users.begin(), users.end(), [&](const auto& u) { return u.url == current; });
    if (own != users.end()) {
        *own = {std::move(name), *accepted};
        return;
    }
    if (std::none_of(defaults.begin(), defaults.end(), [&](const auto& d) { return d.url == current; })) return;
    if (users.size() >= userShortcutLimit) throw BrowserLibraryError::shortcutLimitReached(static_cast<int>(userShortcutLimit));
    snapshot_.removedDefaultShortcuts.push_back(current);
    users.push_back({std::move(name), *accepted});
}

void BrowserLibraryState::removeShortcut(const QUrl& url, const std::vector<BrowserShortcut>& defaults) {
    std::erase_if(snapshot_.userShortcuts, [&](const BrowserShortcut& s) { return s.url == url; });
    auto& removed = snapshot_.removedDefaultShortcuts;
    const bool isDefault = std::any_of(defaults.begin(), defaults.end(), [&](const auto& d) { return d.url == url; });
    if (isDefault && std::find(removed.begin(), removed.end(), url) == removed.end()) removed.push_back(url);
}

}  // namespace qiv
