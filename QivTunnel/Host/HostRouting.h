#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qiv {

// The policy rules and the tunnel's routing table, in both families:
//   100  uidrange CORE     lookup main   the core's own traffic leaves directly
//   105  udp dport 53      lookup T      no resolver outside the tunnel
//   106  tcp dport 53      lookup T
//   110                    lookup main suppress_prefixlength 0   (local networks)
//   120                    lookup T      everything else
// Table T holds `default dev <tun>`, and for IPv6, when the profile has none,
// `unreachable default`: IPv6 fails at once instead of leaving beside the
// tunnel (IPv6 of the other links is left alone). Below each TUN route sits
// an `unreachable default` of its own (metric `blockMetric`): when the TUN
// vanishes with a killed program, the rules still lead here and traffic is
// refused rather than sent in the clear until the next start cleans up.
namespace HostRouting {

inline constexpr std::uint32_t corePriority = 100;
inline constexpr std::uint32_t dnsUDPPriority = 105;
inline constexpr std::uint32_t dnsTCPPriority = 106;
inline constexpr std::uint32_t mainPriority = 110;
inline constexpr std::uint32_t tunnelPriority = 120;
inline constexpr std::uint32_t defaultTable = 7210;
inline constexpr std::uint32_t blockMetric = 4096;

struct Plan {
    std::uint32_t table = defaultTable;
    uid_t coreUid = 0;
    int linkIndex = 0;
    bool ipv6 = false;
};

// Adds the rules and routes; on a failure removes what it added and throws
// HostNetworkError.
void install(const Plan& plan);
// Removes every rule of the set for this table and core uid, and every route
// of the table, in both families. Never throws; what it could not remove is
// listed (empty when all is gone).
std::vector<std::string> remove(std::uint32_t table, uid_t coreUid);

}  // namespace HostRouting
}  // namespace qiv
