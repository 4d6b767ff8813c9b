#pragma once

namespace qiv {

// A find shortcut typed into the web view rather than the browser's find bar.
enum class BrowserFindCommand {
    Show,
    Next,
    Previous,
    Hide,
};

}  // namespace qiv
