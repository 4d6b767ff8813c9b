#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace qiv {

class JSONValueReader;

// An error as the tunnel layer reports it across the process boundary: a
// domain, an integer code, the text for the user, and the error it wraps.
struct TunnelSystemError {
    // The provider manager's connection errors; code 2 means no network.
    static constexpr const char* vpnConnectionDomain = "NEVPNConnectionErrorDomain";
    static constexpr std::int64_t noNetworkAvailableCode = 2;
    // Deeper chains are cut when read: nobody looks past the fourth error.
    static constexpr int maxReadDepth = 8;

    std::string domain;
    std::int64_t code = 0;
    std::string description;
    std::shared_ptr<const TunnelSystemError> underlying;

    TunnelSystemError wrapping(TunnelSystemError inner) const {
        TunnelSystemError outer = *this;
        outer.underlying = std::make_shared<const TunnelSystemError>(std::move(inner));
        return outer;
    }

    // {"domain", "code", "description", "underlying"?}
    nlohmann::json toJSON(bool snakeCaseKeys) const;
    static TunnelSystemError fromJSON(const JSONValueReader& reader);

    bool operator==(const TunnelSystemError& other) const;
};

}  // namespace qiv
