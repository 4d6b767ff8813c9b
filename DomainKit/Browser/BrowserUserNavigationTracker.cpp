#include "DomainKit/Browser/BrowserUserNavigationTracker.h"

#include "DomainKit/Browser/BrowserCommittedURLTracker.h"

namespace qiv {

void BrowserUserNavigationTracker::end() {
    *this = BrowserUserNavigationTracker();
}

bool BrowserUserNavigationTracker::endIfPending() {
    if (!isPending()) return false;
    end();
    return true;
}

void BrowserUserNavigationTracker::begin(std::int64_t token, std::optional<QUrl> url, double at) {
    current_ = token;
    issued_.insert(token);
    currentURL_ = std::move(url);
    currentBeganAt_ = at;
    currentStarted_ = false;
}

bool BrowserUserNavigationTracker::watchdogFired(double now) {
    if (!isPending() || currentStarted_ || !currentBeganAt_ || now - *currentBeganAt_ < provisionalStartTimeout) {
        return false;
    }
    end();
    return true;
}

bool BrowserUserNavigationTracker::mainFrameNavigationRequested(std::optional<std::int64_t> token) {
    if (!isPending() || (token && issued_.contains(*token))) return false;
    end();
    return true;
}

bool BrowserUserNavigationTracker::legacyMainFrameNavigationRequested(const std::optional<QUrl>& url) {
    if (!isPending() || currentStarted_) return false;
    if (url && currentURL_ && sameTarget(*url, *currentURL_)) return false;
    end();
    return true;
}

bool BrowserUserNavigationTracker::provisionalNavigationStarted(std::optional<std::int64_t> token) {
    if (!isPending()) return false;
    if (token && token == current_) {
        currentStarted_ = true;
        return false;
    }
    if (token && issued_.contains(*token)) return false;
    end();
    return true;
}

BrowserUserNavigationTracker::FailureOutcome BrowserUserNavigationTracker::provisionalNavigationFailed(
    std::optional<std::int64_t> token, bool cancelled) {
    if (!isPending()) return FailureOutcome::Unaffected;
    if (token && token == current_) {
        end();
        return cancelled ? FailureOutcome::Abandoned : FailureOutcome::Failed;
    }
    if ((token && issued_.contains(*token)) || cancelled) return FailureOutcome::Unaffected;
    end();
    return FailureOutcome::Abandoned;
}

bool BrowserUserNavigationTracker::navigationCommitted(std::optional<std::int64_t> token) {
    const bool foreign = isPending() && (!token || token != current_);
    end();
    return foreign;
}

bool BrowserUserNavigationTracker::committedDocumentChanged() {
    return endIfPending();
}

bool BrowserUserNavigationTracker::stopped() {
    return endIfPending();
}

bool BrowserUserNavigationTracker::sameTarget(const QUrl& a, const QUrl& b) {
    const auto path = [](const QUrl& u) { return u.path().isEmpty() ? QStringLiteral("/") : u.path(); };
    const auto query = [](const QUrl& u) { return u.hasQuery() ? std::optional<QString>(u.query()) : std::nullopt; };
    return BrowserCommittedURLTracker::sameOrigin(a, b) && path(a) == path(b) && query(a) == query(b);
}

}  // namespace qiv
