#pragma once

#include <optional>

namespace qiv {

// Limits downloads a page starts by itself: a user activation within
// `activationWindow` seconds allows one download; without one, a page gets at
// most one download per `unactivatedInterval` seconds. Downloads the user asked
// the browser for always pass. Times are seconds on the caller's clock. One per page.
class BrowserDownloadGate {
public:
    static constexpr double activationWindow = 5.0;
    static constexpr double unactivatedInterval = 30.0;

    void recordActivation(double at);
    bool hasActivation(double now) const;
    // A new document: its activation is gone; a user-initiated one also starts
    // the unactivated limit afresh.
    void pageCommitted(bool userInitiated);
    bool allow(double now, bool browserInitiated);

    bool operator==(const BrowserDownloadGate&) const = default;

private:
    std::optional<double> lastActivation_;
    std::optional<double> lastUnactivated_;
};

}  // namespace qiv
