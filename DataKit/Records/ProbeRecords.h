#pragma once

#include "CoreKit/JSONCoding.h"
#include "CoreKit/Types.h"

#include <cstdint>
#include <string>
#include <vector>

// Two small replies of the tunnel endpoints: where to measure round-trip
// times before asking for a profile, and the address the running tunnel's
// traffic leaves from. Every field is required; decode-only.
namespace qiv {

struct ProbeTargetDTO {
    std::string nodeId;  // the node the measurement stands for
    std::string host;
    std::int64_t port{};

    static ProbeTargetDTO decode(const JSONObjectReader& reader);

    bool operator==(const ProbeTargetDTO&) const = default;
};

// The reply of GET "/app/v1/tunnel/probe-targets". One bad target fails the
// whole list: no target is skipped on its own.
struct ProbeTargetsDTO {
    std::vector<ProbeTargetDTO> targets;  // in the server's order; may be empty
    Date expiresAt{};                     // the list is not to be used from then on

    static ProbeTargetsDTO decode(const JSONObjectReader& reader);

    bool operator==(const ProbeTargetsDTO&) const = default;
};

// The reply of GET "/app/v1/tunnel/exit-ip".
struct ExitIPDTO {
    std::string ipMasked;  // masked by the server; kept as sent
    std::string family;    // "ipv4", "ipv6" or any word, kept for the mapping
    Date observedAt{};

    static ExitIPDTO decode(const JSONObjectReader& reader);

    bool operator==(const ExitIPDTO&) const = default;
};

}  // namespace qiv
