#pragma once

#include <QtCore/QUrl>

#include <optional>
#include <string_view>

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

// The toolbar's texts for each verdict.
struct BrowserSecurityTexts {
    BrowserSecurityTexts() = delete;

    static constexpr std::string_view secureLabel = "安全连接";
    static constexpr std::string_view notSecureButton = "不安全";
    static constexpr std::string_view notSecureLabel = "连接不安全";
    static constexpr std::string_view notSecureTitle = "此网站连接不安全";
    static constexpr std::string_view notSecureText =
        "请不要在此网站输入密码、银行卡等敏感信息，网络上的其他人可能看到或篡改这些内容。";
};

}  // namespace qiv
