#pragma once

#include <cstdint>
#include <string>

namespace qiv {

// The UDP echo service a speed-test server offers for the packet-loss test.
struct SpeedtestUDPEcho {
    std::string host;
    // As the server sent it; the loss test judges the range.
    std::int64_t port = 0;

    bool operator==(const SpeedtestUDPEcho&) const = default;
};

}  // namespace qiv
