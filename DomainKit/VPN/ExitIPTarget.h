#pragma once

#include "DomainKit/VPN/Node.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace qiv {

// Where an exit-IP lookup goes: a host the tunnel profile named, the backend's
// own address, or nowhere (the lookup is not made at all).
class ExitIPTarget {
public:
    enum class Kind {
        Host,     // the named host, over https
        APIHost,  // the configured base address
        Hidden,   // no lookup
    };

    // Holds the name as given; it is checked with isValidHost() when the
    // request is built, so a bad name sends nothing.
    static ExitIPTarget host(std::string name) { return ExitIPTarget(Kind::Host, std::move(name)); }
    static ExitIPTarget apiHost() { return ExitIPTarget(Kind::APIHost, std::nullopt); }
    static ExitIPTarget hidden() { return ExitIPTarget(Kind::Hidden, std::nullopt); }

    Kind kind() const noexcept { return kind_; }
    // The host name of a `Host` target; none for the others.
    const std::optional<std::string>& hostName() const noexcept { return hostName_; }

    // Whether a server-given host name may replace the request's host: 1 to 253
    // bytes, 2 to 127 labels split at ".", each 1 to 63 of "a"-"z", "0"-"9" and
    // "-", not beginning or ending with "-". Upper case is refused, so is an
    // empty label (a trailing dot included). A name whose last label is numeric
    // (digits, or "0x" and hex digits) must be a canonical dotted quad
    // ("192.0.2.1"): the URL and resolver would read "127.1", "0x7f.1" or
    // "0177.0.0.1" as 127.0.0.1, a host other than the one checked. IPv6
    // literals have no place in the alphabet.
    static bool isValidHost(std::string_view host);

    // The target for a tunnel's exit-IP host and route type: that host when it
    // is present and valid; otherwise the backend for an outbound line, and no
    // lookup for any other route type.
    static ExitIPTarget resolve(const std::optional<std::string>& exitIPHost, RouteType routeType);

    bool operator==(const ExitIPTarget&) const = default;

private:
    ExitIPTarget(Kind kind, std::optional<std::string> hostName) : kind_(kind), hostName_(std::move(hostName)) {}

    Kind kind_;
    std::optional<std::string> hostName_;
};

}  // namespace qiv
