#pragma once

#include <QtCore/QUrl>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qiv {

// One hit of the own search service, already checked: its address passed the
// remote-address check.
struct BrowserSearchItem {
    std::string title;
    QUrl url;
    std::string snippet;

    bool operator==(const BrowserSearchItem&) const = default;
};

// The machine-written summary of a result page.
struct BrowserSearchAnswer {
    std::string text;
    // 1-based positions in the result's items.
    std::vector<std::int64_t> sourceIndexes;

    bool operator==(const BrowserSearchAnswer&) const = default;
};

// One page of search results as the browser may show it.
struct BrowserSearchResult {
    std::vector<BrowserSearchItem> items;
    std::vector<std::string> suggestions;
    bool hasMore = false;
    // "generated" when an answer is present; "unavailable" when the service's
    // answer could not be trusted; otherwise the service's word.
    std::string aiStatus;
    std::optional<BrowserSearchAnswer> answer;

    bool operator==(const BrowserSearchResult&) const = default;
};

}  // namespace qiv
