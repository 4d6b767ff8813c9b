#pragma once

namespace qiv {

// Whether a page floods us with boxes no one sees. The engine asks for a box's
// answer synchronously, so a page that raises boxes in a loop while no one can
// see them is answered at once and raises the next one at once: it spins, and
// costs our process as much as it can. A run of `limit` boxes answered unseen,
// each within `gap` seconds of the one before, makes the page a flood for the
// rest of its document; a box the user saw breaks the run. Pure: the caller
// gives the time, in seconds on a monotonic clock.
class PageBoxFlood {
public:
    static constexpr int limit = 5;
    static constexpr double gap = 1.0;

    // A box was answered unseen at `now`. True once the page is a flood.
    bool unseen(double now);
    // A box was shown to the user.
    void seen();
    // A new document starts afresh.
    void reset();

    bool isFlood() const { return run_ >= limit; }

private:
    int run_ = 0;
    double last_ = 0;
};

}  // namespace qiv
