#pragma once

#include <cstdint>
#include <string>

namespace qiv {

// One address the backend asks the client to time before it picks a node.
struct ProbeTarget {
    std::string nodeId;
    std::string host;
    // As the backend sent it; nothing checks the range before the prober does.
    std::int64_t port = 0;

    bool operator==(const ProbeTarget&) const = default;
};

}  // namespace qiv
