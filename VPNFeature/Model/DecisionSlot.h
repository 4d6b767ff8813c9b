#pragma once

#include "CoreKit/Async/Cancel.h"
#include "CoreKit/Async/OneShot.h"

namespace qiv {

// Carries the user's yes or no to the connect attempt that asked. The first
// answer counts; a cancelled wait, and a slot dropped unanswered (the last
// handle released), answer no. Shared by reference (std::shared_ptr) between
// the model and the prompt event; the waiter itself does not hold the slot,
// so dropping it can never leave the waiter hanging. `resolve` from any
// thread; one waiter.
class DecisionSlot {
public:
    DecisionSlot() = default;
    DecisionSlot(const DecisionSlot&) = delete;
    DecisionSlot& operator=(const DecisionSlot&) = delete;

    // True when this call gave the answer; later calls change nothing.
    bool resolve(bool answer) const { return shot_.resolve(answer); }
    bool isResolved() const { return shot_.isDecided(); }

    // The answer; at once when it is already given. Cancelling `token` answers no.
    OneShot<bool>::Awaiter wait(CancelToken token = {}) const { return shot_.wait(std::move(token)); }

private:
    OneShot<bool> shot_{false};
};

}  // namespace qiv
