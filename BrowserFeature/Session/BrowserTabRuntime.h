#pragma once

#include "BrowserFeature/PagePort/BrowserPageError.h"
#include "BrowserFeature/Session/BrowserPendingNavigation.h"

#include <QtCore/QUrl>

#include <optional>

namespace qiv {

// What the session knows of one tab's live page. A tab without an entry reads
// as the default value, the empty runtime.
struct BrowserTabRuntime {
    double progress = 0;
    bool isLoading = false;
    bool canGoBack = false;
    bool canGoForward = false;
    // Shown instead of the page.
    std::optional<BrowserPageError> error;
    std::optional<BrowserPendingNavigation> pendingNavigation;
    // The last web address the page really committed.
    std::optional<QUrl> committedURL;

    bool operator==(const BrowserTabRuntime&) const = default;
};

}  // namespace qiv
