#include "DomainKit/Browser/BrowserCommittedURLTracker.h"

#include "DomainKit/Browser/BrowserTab.h"

namespace qiv {
namespace {

// An absent part equals only an absent part.
std::optional<QString> lowered(const QString& part) {
    if (part.isNull()) return std::nullopt;
    return part.toLower();
}

std::optional<int> effectivePort(const QUrl& url) {
    if (url.port() != -1) return url.port();
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) return 443;
    if (scheme == QLatin1String("http")) return 80;
    return std::nullopt;
}

}  // namespace

std::optional<QUrl> BrowserCommittedURLTracker::didCommit(const std::optional<QUrl>& url) {
    hasProvisionalNavigation_ = false;
    if (!url || !BrowserTab::isWebURL(*url)) return std::nullopt;
    committedURL_ = url;
    return url;
}

std::optional<QUrl> BrowserCommittedURLTracker::urlDidChange(const std::optional<QUrl>& url) {
    if (hasProvisionalNavigation_ || !url || !BrowserTab::isWebURL(*url) || !committedURL_ || *url == *committedURL_) {
        return std::nullopt;
    }
    if (!sameOrigin(*url, *committedURL_)) return std::nullopt;
    committedURL_ = url;
    return url;
}

bool BrowserCommittedURLTracker::sameOrigin(const QUrl& a, const QUrl& b) {
    const auto schemeOf = [](const QUrl& u) { return u.scheme().isEmpty() ? std::nullopt : lowered(u.scheme()); };
    const auto hostOf = [](const QUrl& u) { return u.host().isEmpty() ? std::nullopt : lowered(u.host()); };
    return schemeOf(a) == schemeOf(b) && hostOf(a) == hostOf(b) && effectivePort(a) == effectivePort(b);
}

}  // namespace qiv
