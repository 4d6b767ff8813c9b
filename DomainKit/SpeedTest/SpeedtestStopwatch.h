#pragma once

#include "CoreKit/Async/Clock.h"
#include "DomainKit/SpeedTest/SpeedtestSamples.h"

#include <cstdint>

namespace qiv {

// Times a transfer or a ping on the clock's monotonic time, so that a change
// of the wall clock during a test cannot bend its figures. Started when made.
class SpeedtestStopwatch {
public:
    explicit SpeedtestStopwatch(const Clock& clock) : clock_(&clock), start_(clock.uptime()) {}

    // Seconds since the start.
    double elapsed() const { return secondsFromDuration(clock_->uptime() - start_); }
    // A reading of the transfer timed by this stopwatch.
    SpeedtestTransferSample sample(std::int64_t transferredBytes) const {
        return SpeedtestTransferSample{elapsed(), transferredBytes};
    }

private:
    const Clock* clock_;
    Nanoseconds start_;
};

}  // namespace qiv
