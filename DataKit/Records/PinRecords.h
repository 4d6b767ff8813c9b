#pragma once

#include "CoreKit/JSONCoding.h"

#include <optional>
#include <string>

// What an account pins for its connections. The pin reply, which carries a
// whole node, is PinNodeResultDTO in NodeRecords.h.
namespace qiv {

// What an account has pinned, as the backend sends it (the member "pinned" of
// the profile, the catalogue and the pin reply) and as the stored session keeps it.
// The scope word says which id goes with it ("node": nodeId, "country":
// countryCode, "province": provinceCode); the record does not enforce that.
struct PinnedScopeDTO {
    std::string scope;  // "node", "country", "province", or a word the mapping decides on
    std::optional<std::string> nodeId;
    std::optional<std::string> countryCode;
    std::optional<std::string> provinceCode;

    void encode(JSONObjectWriter& writer) const;
    // Fails when "scope" is missing, null or not text, or an optional member has another type.
    static PinnedScopeDTO decode(const JSONObjectReader& reader);

    bool operator==(const PinnedScopeDTO&) const = default;
};

// The body of PUT "/app/v1/me/pinned-node". Only present members are written,
// so a body built for one scope holds exactly that scope and its one id.
struct PinNodeRequestDTO {
    std::optional<std::string> scope;
    std::optional<std::string> nodeId;
    std::optional<std::string> countryCode;
    std::optional<std::string> provinceCode;

    // A body with the node id alone: no scope and no other id.
    static PinNodeRequestDTO withNodeId(std::string nodeId);

    void encode(JSONObjectWriter& writer) const;

    bool operator==(const PinNodeRequestDTO&) const = default;
};

}  // namespace qiv
