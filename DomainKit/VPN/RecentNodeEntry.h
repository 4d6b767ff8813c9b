#pragma once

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

    void encode(JSONObjectWriter& writer) const;
    static RecentNodeEntry decode(const JSONObjectReader& reader);

    bool operator==(const RecentNodeEntry&) const = default;
};

}  // namespace qiv
