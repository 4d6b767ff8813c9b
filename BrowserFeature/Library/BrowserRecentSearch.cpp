#include "BrowserFeature/Library/BrowserRecentSearch.h"

#include "BrowserFeature/Library/BrowserLibraryText.h"

namespace qiv {

bool BrowserRecentSearch::operator==(const BrowserRecentSearch& other) const {
    return lastAt == other.lastAt && count == other.count && BrowserLibraryText::equal(query, other.query);
}

}  // namespace qiv
