#pragma once

#include "CoreKit/Async/Clock.h"

namespace qiv {

// What the VPN model is built with beside its services: where its time comes
// from. The clock gives the page's time (the timer texts) and the monotonic
// time of the power button's debounce and of a prompt held back while the
// user types; the sleeper waits between typing rechecks. None: the system's
// clock and a timer. Both must outlive the model. Tests give a manual clock
// for both.
struct VPNModelHooks {
    const Clock* clock = nullptr;
    Sleeper* sleeper = nullptr;
};

}  // namespace qiv
