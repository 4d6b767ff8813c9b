#include "BrowserFeature/Library/BrowserShortcut.h"

#include "BrowserFeature/Library/BrowserLibraryText.h"

namespace qiv {

bool BrowserShortcut::operator==(const BrowserShortcut& other) const {
    return url == other.url && BrowserLibraryText::equal(title, other.title);
}

}  // namespace qiv
