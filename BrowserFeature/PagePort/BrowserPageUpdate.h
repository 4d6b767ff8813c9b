#pragma once

#include <string>

namespace qiv {

// A page's state report: sent when its title, address, progress, loading
// state or back/forward availability changed.
struct BrowserPageUpdate {
    // Empty when the page has none.
    std::string title;
    // The engine's estimate, 0.0 to 1.0.
    double progress = 0;
    bool isLoading = false;
    bool canGoBack = false;
    bool canGoForward = false;

    bool operator==(const BrowserPageUpdate&) const = default;
};

}  // namespace qiv
