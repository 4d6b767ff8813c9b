#pragma once

#include "CoreKit/Async/Clock.h"
#include "CoreKit/KeyValueStore.h"
#include "DomainKit/SpeedTest/SpeedtestRepository.h"
#include "VPNFeature/State/SpeedtestServices.h"
#include "VPNSystem/SpeedTest/HTTPSpeedtestTransport.h"

namespace qiv {

// The speed test's system side as the speed-test model uses it: one HTTP
// and UDP transport (the selector's pinger and the runner's transport), the
// path observer, and the history in the user's preferences. Called once, on
// the main thread.
namespace SpeedtestSystem {

// The UDP echo must answer within this before a loss test gives up.
inline constexpr Nanoseconds readyTimeout = std::chrono::seconds(3);

// `repository` (the data stack's), `defaults`, `clock` and `sleeper` must
// outlive every copy of the result; what is built here lives as long as the
// copies. Durations run on the clock's monotonic time.
SpeedtestServices live(SpeedtestRepository& repository, KeyValueStore& defaults, const Clock& clock, Sleeper& sleeper,
                       HTTPSpeedtestTransport::Limits limits = HTTPSpeedtestTransport::Limits());

}  // namespace SpeedtestSystem

}  // namespace qiv
