#pragma once

#include "CoreKit/JSONCoding.h"

#include <optional>
#include <string>

namespace qiv {

// What an account has pinned for its connections, as the backend sends it
// (the member "pinned" of the profile, the catalogue and the pin reply) and
// as the stored session keeps it.
struct PinnedScopeDTO {
    std::string scope;  // "node", "country", "province", or a word the mapping decides on
    std::optional<std::string> nodeId;
    std::optional<std::string> countryCode;
    std::optional<std::string> provinceCode;

    void encode(JSONObjectWriter& writer) const;
    // Fails only when "scope" is missing, null or not text (or an optional member has another type).
    static PinnedScopeDTO decode(const JSONObjectReader& reader);

    bool operator==(const PinnedScopeDTO&) const = default;
};

}  // namespace qiv
