#pragma once

#include "CoreKit/JSONCoding.h"
#include "CoreKit/Types.h"

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

// The speed-test plan the backend issues for the line in use. Read only, all or
// nothing: one bad server fails the whole reply. Keys are the field names; the
// backend coder converts them from snake case.
namespace qiv {

// The UDP echo service of the loss test.
struct SpeedtestUDPEchoDTO {
    std::string host;
    std::int64_t port{};

    static SpeedtestUDPEchoDTO decode(const JSONObjectReader& reader);

    bool operator==(const SpeedtestUDPEchoDTO&) const = default;
};

// One candidate server. Its three addresses receive `token` as a bearer
// credential, so only addresses passing TokenCarryingURL may be used (see
// SpeedtestServerListDTO::checked()). The description hides the token and key.
struct SpeedtestServerDTO {
    std::string id;
    std::string name;
    std::string region;
    std::string countryCode;
    std::string downloadUrl;
    std::string uploadUrl;
    std::string pingUrl;
    std::optional<SpeedtestUDPEchoDTO> udpEcho;  // a present but malformed object fails the read
    std::string token;
    std::optional<std::string> udpKey;  // signs the loss-test packets

    static SpeedtestServerDTO decode(const JSONObjectReader& reader);

    // Whether the download, upload and ping addresses are all https (http only
    // to a loopback host) and otherwise sound.
    bool hasTokenSafeAddresses() const;

    bool operator==(const SpeedtestServerDTO&) const = default;
};

struct SpeedtestServerListDTO {
    std::int64_t downloadSec{};
    std::int64_t uploadSec{};
    std::int64_t maxBytes{};  // beyond 32 bits in practice
    std::int64_t lossPackets{};
    Date expiresAt{};
    std::vector<SpeedtestServerDTO> servers;  // in the server's order; may be empty

    static SpeedtestServerListDTO decode(const JSONObjectReader& reader);

    // The plan unchanged when every server's addresses may carry its token;
    // otherwise throws DomainError::decoding. A plan is refused as a whole, never
    // trimmed to its sound servers, as any other fault in a server refuses it:
    // a backend that hands out a credential for a clear-text address is not
    // trusted with the rest of the plan either.
    SpeedtestServerListDTO checked() const;

    bool operator==(const SpeedtestServerListDTO&) const = default;
};

std::ostream& operator<<(std::ostream& out, const SpeedtestServerDTO& record);

}  // namespace qiv
