#pragma once

#include <QtCore/QUrl>

#include <optional>

namespace qiv {

// The last committed http(s) address of one page, and which same-document
// address changes the page may report as the tab's address: only those of
// the committed origin, and none while a provisional navigation runs.
class BrowserCommittedURLTracker {
public:
    explicit BrowserCommittedURLTracker(std::optional<QUrl> committedURL = {})
        : committedURL_(std::move(committedURL)) {}

    const std::optional<QUrl>& committedURL() const noexcept { return committedURL_; }
    bool hasProvisionalNavigation() const noexcept { return hasProvisionalNavigation_; }

    void didStartProvisionalNavigation() { hasProvisionalNavigation_ = true; }
    void didFailProvisionalNavigation() { hasProvisionalNavigation_ = false; }
    // The address to report as committed; nothing for one that is not http(s).
    std::optional<QUrl> didCommit(const std::optional<QUrl>& url);
    // The address to report, or nothing.
    std::optional<QUrl> urlDidChange(const std::optional<QUrl>& url);

    // Scheme and host compared lower-cased, and the port with 80/443 filled in.
    static bool sameOrigin(const QUrl& a, const QUrl& b);

    bool operator==(const BrowserCommittedURLTracker&) const = default;

private:
    std::optional<QUrl> committedURL_;
    bool hasProvisionalNavigation_ = false;
};

}  // namespace qiv
