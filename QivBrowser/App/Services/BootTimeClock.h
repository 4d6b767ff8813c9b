#pragma once

#include "CoreKit/Async/Clock.h"

namespace qiv {

// Wall-clock time as the system gives it, and elapsed time on CLOCK_BOOTTIME,
// which keeps counting while the machine is suspended: a span measured across
// a suspend is as long as it really was.
class BootTimeClock final : public Clock {
public:
    Date now() const override;
    Nanoseconds uptime() const override;
};

}  // namespace qiv
