#pragma once

#include <optional>

namespace qiv {

// Ties an external-application request to a recent user input: one input
// authorises at most one request within `window` seconds. Times are seconds
// on one clock of the caller's choice; only differences count. One per page.
class BrowserUserGestureGate {
public:
    static constexpr double window = 1.0;

    void recordInput(double at);
    void recordPress(double at);
    // Re-arms the gate only when the press was not used meanwhile.
    void recordRelease(double at);
    // True, and the input is used up, for an input no later than `now` and at
    // most `window` before it; otherwise false and nothing changes.
    bool consume(double now);

    bool operator==(const BrowserUserGestureGate&) const = default;

private:
    std::optional<double> lastInput_;
    bool pressInProgress_ = false;
};

}  // namespace qiv
