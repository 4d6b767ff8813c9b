#pragma once

namespace qiv {

// The find bar's outcome; pages themselves answer a plain found or not.
enum class BrowserFindResult {
    None,
    Found,
    NotFound,
};

}  // namespace qiv
