#pragma once

#include "CoreKit/Types.h"
#include "DomainKit/SpeedTest/SpeedtestServer.h"

#include <cstdint>
#include <vector>

namespace qiv {

// The plan of one speed test: how long and how much each phase may run, the
// size of the loss test, until when the plan holds, and the candidate servers.
struct SpeedtestServerList {
    std::int64_t downloadSec = 0;
    std::int64_t uploadSec = 0;
    // The byte budget of the whole test: the download spends from it first and
    // the upload gets what is left.
    std::int64_t maxBytes = 0;
    // UDP packets the loss test sends.
    std::int64_t lossPackets = 0;
    // Also when the servers' tokens stop working; the test itself does not read it.
    Date expiresAt{};
    // In the server's order; may be empty, which the speed test decides about.
    std::vector<SpeedtestServer> servers;

    bool operator==(const SpeedtestServerList&) const = default;
};

}  // namespace qiv
