#include "BrowserFeature/Library/BrowserHistoryEntry.h"

#include "BrowserFeature/Library/BrowserLibraryText.h"

namespace qiv {

bool BrowserHistoryEntry::operator==(const BrowserHistoryEntry& other) const {
    return url == other.url && visitedAt == other.visitedAt && BrowserLibraryText::equal(title, other.title);
}

}  // namespace qiv
