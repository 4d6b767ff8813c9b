#pragma once

#include "DomainKit/VPN/Pinning.h"

#include <optional>
#include <string>

namespace qiv {

class JSONObjectReader;
class JSONObjectWriter;

// A recently used place, kept as a shortcut on the VPN page. Stored as an
// object with exactly these four text members, all required.
struct RecentNodeEntry {
    std::string scope;
    std::string value;
    std::string countryCode;
    std::string title;

    // "scope:value": one place is listed once, whatever its title.
    std::string id() const { return scope + ":" + value; }
    // Unknown for a word that is not one of the four.
    PinScope pinScope() const;
    // What pinning this place asks for; none for an unknown scope.
    std::optional<PinTarget> pinTarget() const;

    void encode(JSONObjectWriter& writer) const;
    static RecentNodeEntry decode(const JSONObjectReader& reader);

    bool operator==(const RecentNodeEntry&) const = default;
};

}  // namespace qiv
