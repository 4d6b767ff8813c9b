#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qiv {

// The node's server address as the addresses the tunnel's routes must leave
// out, and the address-literal tests shared by the application and the tunnel.
namespace TunnelRouteExclusion {

// Addresses in first-seen order, each once.
struct Plan {
    std::vector<std::string> ipv4;
    std::vector<std::string> ipv6;

    bool isEmpty() const { return ipv4.empty() && ipv6.empty(); }
    bool operator==(const Plan&) const = default;
};

// The whole text is an address of that family (no trimming, no zone suffix).
bool isIPv4Literal(std::string_view text);
bool isIPv6Literal(std::string_view text);
bool isIPLiteral(std::string_view text);

// An address literal server (brackets dropped) stands alone; a host name
// gives the resolved addresses that are literals.
Plan plan(std::string_view serverAddress, const std::vector<std::string>& resolvedAddresses);

// The host's numeric addresses in the resolver's order, each once; the literal
// itself for a literal; empty when nothing resolves. Blocks on the resolver.
std::vector<std::string> resolveAddresses(std::string_view host);

}  // namespace TunnelRouteExclusion
}  // namespace qiv
