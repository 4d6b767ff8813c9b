#include "BrowserFeature/Library/BrowserBookmark.h"

#include "BrowserFeature/Library/BrowserLibraryText.h"

namespace qiv {

bool BrowserBookmark::operator==(const BrowserBookmark& other) const {
    return url == other.url && createdAt == other.createdAt && BrowserLibraryText::equal(title, other.title);
}

}  // namespace qiv
