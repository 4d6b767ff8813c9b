#pragma once

namespace qiv {

// The part of the library page to show.
enum class BrowserLibrarySection {
    Bookmarks,
    History,
};

}  // namespace qiv
