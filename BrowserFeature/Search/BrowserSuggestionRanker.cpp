#include "BrowserFeature/Search/BrowserSuggestionRanker.h"

#include "BrowserFeature/Library/BrowserLibraryText.h"
#include "BrowserFeature/Rules/BrowserAddressDisplay.h"
#include "CoreKit/Unicode.h"

#include <set>
#include <string>

namespace qiv {
namespace {

// Un-normalizable text is still searched for, but only so much of it.
constexpr std::size_t maxRawQueryCharacters = 2048;

// Case folded and canonical, so that "É" typed as one or two scalars matches.
std::string matchKey(std::string_view text) {
    return BrowserLibraryText::canonical(unicode::lowercased(text));
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

std::optional<std::string> nonEmptyTrimmed(std::string_view text) {
    const std::string trimmed = unicode::trimWhitespace(text);
    if (trimmed.empty()) return std::nullopt;
    return unicode::graphemePrefix(trimmed, maxRawQueryCharacters);
}

std::optional<QUrl> root(const QUrl& url) {
    if (url.host().isEmpty()) return std::nullopt;
    QUrl result;
    result.setScheme(url.scheme());
    result.setHost(url.host(QUrl::FullyEncoded), QUrl::StrictMode);
    result.setPort(url.port());
    result.setPath(QStringLiteral("/"));
    if (!result.isValid() || result.host().isEmpty()) return std::nullopt;
    return result;
}

// An empty title on the first entry of the address hides a later titled one.
std::optional<std::string> title(const QUrl& url, const BrowserLibraryState& state) {
    auto titleOf = [](const std::string& title) -> std::optional<std::string> {
        if (title.empty()) return std::nullopt;
        return title;
    };
    for (const auto& entry : state.history()) {
        if (entry.url == url) return titleOf(entry.title);
    }
    for (const auto& bookmark : state.bookmarks()) {
        if (bookmark.url == url) return titleOf(bookmark.title);
    }
    return std::nullopt;
}

BrowserSuggestion addressRow(const QUrl& url, const BrowserLibraryState& library) {
    return {BrowserSuggestionKind::Address, BrowserAddressDisplay::compactURL(url), title(url, library),
            BrowserSuggestionAction::open(url), std::nullopt};
}

}  // namespace

std::vector<BrowserSuggestion> BrowserSuggestionRanker::suggestions(std::string_view text,
                                                                    const BrowserLibraryState& library,
                                                                    const ResolveBrowserInputUseCase& resolver) {
    std::vector<BrowserSuggestion> rows;
    std::optional<std::string> query = BrowserLibraryState::normalizedQuery(text);
    if (!query) query = nonEmptyTrimmed(text);

    if (!query) {
        for (const auto& recent : library.displayedRecentSearches()) {
            rows.push_back({BrowserSuggestionKind::RecentSearch, recent.query, std::nullopt,
                            BrowserSuggestionAction::search(recent.query), recent.lastAt});
        }
        return rows;
    }

    const std::string needle = matchKey(*query);
    const BrowserInputResolution resolution = resolver.resolveInput(*query);

    std::optional<QUrl> address;
    if (resolution.kind() == BrowserInputResolution::Kind::OpenURL) {
        address = resolution.url();
    } else {
        address = hostPrefixMatch(needle, library);
    }
    if (address) rows.push_back(addressRow(*address, library));

    std::set<std::string> seenQueries;
    if (resolution.kind() == BrowserInputResolution::Kind::Search) {
        rows.push_back({BrowserSuggestionKind::Search, resolution.text(), std::nullopt,
                        BrowserSuggestionAction::search(resolution.text()), std::nullopt});
        seenQueries.insert(matchKey(resolution.text()));
    }

    std::size_t searchRows = rows.size() - (address ? 1 : 0);
    for (const auto& recent : library.recentSearches()) {
        if (searchRows >= maxSearch) break;
        const std::string key = matchKey(recent.query);
        if (!startsWith(key, needle)) continue;
        if (!seenQueries.insert(key).second) continue;
        rows.push_back({BrowserSuggestionKind::RecentSearch, recent.query, std::nullopt,
                        BrowserSuggestionAction::search(recent.query), recent.lastAt});
        ++searchRows;
    }

    // The typed address, or its site, is already the first row.
    std::set<QUrl> excluded;
    if (address) {
        excluded.insert(*address);
        if (auto site = root(*address)) excluded.insert(*site);
    }

    std::size_t visitedRows = 0;
    auto offerVisited = [&](const QUrl& url, const std::string& pageTitle, BrowserSuggestionKind kind,
                            std::optional<Date> date) {
        const std::string compact = BrowserAddressDisplay::compactURL(url);
        const bool matches = matchKey(pageTitle).find(needle) != std::string::npos ||
                             matchKey(compact).find(needle) != std::string::npos;
        if (!matches || !excluded.insert(url).second) return;
        rows.push_back(
            {kind, pageTitle.empty() ? compact : pageTitle, compact, BrowserSuggestionAction::open(url), date});
        ++visitedRows;
    };
    for (const auto& entry : library.history()) {
        if (visitedRows >= maxVisited) break;
        offerVisited(entry.url, entry.title, BrowserSuggestionKind::History, entry.visitedAt);
    }
    for (const auto& bookmark : library.bookmarks()) {
        if (visitedRows >= maxVisited) break;
        offerVisited(bookmark.url, bookmark.title, BrowserSuggestionKind::Bookmark, std::nullopt);
    }

    if (rows.size() > maxTotal) rows.resize(maxTotal);
    return rows;
}

std::optional<QUrl> BrowserSuggestionRanker::hostPrefixMatch(std::string_view query, const BrowserLibraryState& state) {
    auto siteOf = [query](const QUrl& url) -> std::optional<QUrl> {
        if (!startsWith(BrowserAddressDisplay::host(url), query)) return std::nullopt;
        return root(url);
    };
    for (const auto& entry : state.history()) {
        if (auto site = siteOf(entry.url)) return site;
    }
    for (const auto& bookmark : state.bookmarks()) {
        if (auto site = siteOf(bookmark.url)) return site;
    }
    return std::nullopt;
}

}  // namespace qiv
