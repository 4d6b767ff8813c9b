#pragma once

#include <string>
#include <vector>

namespace qiv {

// Which way the tunnel switches DNS, and why (logged: DNS that stops working
// or leaks after a clash with the system's resolver is the commonest trouble).
struct DNSOwnership {
    enum class Way { Resolved, ResolverFile };
    Way way = Way::ResolverFile;
    std::string why;

    struct Facts {
        // /etc/resolv.conf is a link into resolved's folder.
        bool resolverFileLinksToResolved = false;
        // org.freedesktop.resolve1 has an owner on the system bus.
        bool resolvedOnBus = false;
        // That owner runs in this process's network namespace (link numbers
        // of another namespace would name other links).
        bool resolvedInThisNetworkNamespace = false;
    };
    static DNSOwnership decide(const Facts& facts);
    // The facts of this machine; never throws (no bus: not on the bus).
    static Facts observe(const std::string& resolverFile = "/etc/resolv.conf");
};

// The tunnel link's DNS through systemd-resolved's D-Bus API: its servers,
// the routing domain "~." and the default route; reverted on stop.
namespace ResolvedLinkDNS {

// Throws std::runtime_error with resolved's error.
void apply(int linkIndex, const std::vector<std::string>& servers);
// Never throws; false when resolved refused (the link may be gone already).
bool revert(int linkIndex);

}  // namespace ResolvedLinkDNS
}  // namespace qiv
