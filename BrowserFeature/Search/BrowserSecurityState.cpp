#include "BrowserFeature/Search/BrowserSecurityState.h"

namespace qiv {

BrowserSecurityState evaluateSecurityState(const std::optional<QUrl>& displayedURL,
                                           const std::optional<QUrl>& committedURL, bool isPending, bool pageFailed) {
    if (!displayedURL) return BrowserSecurityState::None;
    if (isPending) return BrowserSecurityState::None;
    // The verdict is the committed document's: never one of an address that
    // failed before anything committed, nor of words the user typed.
    if (!committedURL) return BrowserSecurityState::None;
    // The user may be looking at an address that has not loaded yet.
    if (*committedURL != *displayedURL) return BrowserSecurityState::None;
    const QString scheme = committedURL->scheme().toLower();
    if (scheme == QLatin1String("https")) return pageFailed ? BrowserSecurityState::None : BrowserSecurityState::Secure;
    if (scheme == QLatin1String("http")) return BrowserSecurityState::NotSecure;
    return BrowserSecurityState::None;
}

}  // namespace qiv
