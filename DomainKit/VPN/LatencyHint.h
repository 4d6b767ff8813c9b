#pragma once

#include <cstdint>
#include <string>

namespace qiv {

// One measured round-trip time, sent with a tunnel-profile request.
struct LatencyHint {
    std::string nodeId;
    std::int64_t rttMs = 0;

    bool operator==(const LatencyHint&) const = default;
};

}  // namespace qiv
