#pragma once

#include "DomainKit/Browser/BrowserSearchAnswer.h"
#include "DomainKit/Browser/BrowserSearchItem.h"

#include <optional>
#include <string>
#include <vector>

namespace qiv {

// One page of search results from the own search service.
struct BrowserSearchResult {
    // In rank order.
    std::vector<BrowserSearchItem> items;
    // Related searches.
    std::vector<std::string> suggestions;
    // Whether a further page exists.
    bool hasMore = false;
    // The state of the summary ("generated" when there is one).
    std::string aiStatus;
    std::optional<BrowserSearchAnswer> answer;

    bool operator==(const BrowserSearchResult&) const = default;
};

}  // namespace qiv
