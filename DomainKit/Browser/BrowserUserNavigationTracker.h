#pragma once

#include <QtCore/QUrl>

#include <cstdint>
#include <optional>
#include <set>

namespace qiv {

// Follows one navigation the browser started in a page (by a token the page
// issues) until it ends: committed, failed, cancelled, replaced by another
// navigation, or never started within `provisionalStartTimeout`. Every call
// that ends it returns so and resets the tracker. Times are seconds on the
// page's clock.
class BrowserUserNavigationTracker {
public:
    static constexpr double provisionalStartTimeout = 2.0;

    enum class FailureOutcome {
        Unaffected,
        Abandoned,
        Failed,
    };

    bool isPending() const noexcept { return current_.has_value(); }
    const std::optional<std::int64_t>& current() const noexcept { return current_; }
    const std::optional<QUrl>& currentURL() const noexcept { return currentURL_; }

    // Replaces a pending navigation without reporting its end.
    void begin(std::int64_t token, std::optional<QUrl> url, double at);
    bool watchdogFired(double now);
    bool mainFrameNavigationRequested(std::optional<std::int64_t> token);
    // For engines whose navigation requests carry no token.
    bool legacyMainFrameNavigationRequested(const std::optional<QUrl>& url);
    bool provisionalNavigationStarted(std::optional<std::int64_t> token);
    FailureOutcome provisionalNavigationFailed(std::optional<std::int64_t> token, bool cancelled);
    // Always ends the tracking; true only when another navigation committed.
    bool navigationCommitted(std::optional<std::int64_t> token);
    bool committedDocumentChanged();
    bool stopped();

    // Same origin, same path ("" read as "/"), same query (absent only equals
    // absent); fragments do not count.
    static bool sameTarget(const QUrl& a, const QUrl& b);

    bool operator==(const BrowserUserNavigationTracker&) const = default;

private:
    bool endIfPending();
    void end();

    std::optional<std::int64_t> current_;
    std::set<std::int64_t> issued_;
    std::optional<QUrl> currentURL_;
    std::optional<double> currentBeganAt_;
    bool currentStarted_ = false;
};

}  // namespace qiv
