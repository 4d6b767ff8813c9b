#include "BrowserFeature/Library/BrowserLibraryError.h"

namespace qiv {

const char* BrowserLibraryError::what() const noexcept {
    switch (kind_) {
        case Kind::BookmarkLimitReached:
            return "bookmark limit reached";
        case Kind::ShortcutLimitReached:
            return "shortcut limit reached";
        case Kind::InvalidURL:
            return "invalid URL";
        case Kind::DuplicateBookmark:
            return "duplicate bookmark";
    }
    return "library error";
}

}  // namespace qiv
