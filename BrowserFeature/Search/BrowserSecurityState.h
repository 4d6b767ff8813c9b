#pragma once

#include <QtCore/QUrl>

#include <optional>

namespace qiv {

// The address bar's verdict on the active page. Only the committed document
// at the very address shown gets a verdict; a failed page is never secure.
enum class BrowserSecurityState {
    None,       // nothing shown
    Secure,     // a lock, "安全连接"
    NotSecure,  // a warning button, "不安全"
};

// In this order: nothing shown, a navigation pending, nothing committed,
// another address shown than committed, then the committed scheme (https
// only while the page has not failed).
BrowserSecurityState evaluateSecurityState(const std::optional<QUrl>& displayedURL,
                                           const std::optional<QUrl>& committedURL, bool isPending, bool pageFailed);

}  // namespace qiv
