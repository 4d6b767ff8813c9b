#pragma once

#include "CoreKit/WireWord.h"
#include "DomainKit/VPN/Node.h"

#include <optional>
#include <string>
#include <string_view>

namespace qiv {

// How far a pin reaches: one node, a whole country or one province.
enum class PinScope {
    Node,      // "node"
    Country,   // "country"
    Province,  // "province"
    Unknown,   // "unknown"
};

std::string_view toWire(PinScope scope);
// Exact match of the four words; any other word gives nothing.
template <>
std::optional<PinScope> fromWire<PinScope>(std::string_view word);

// What the account has pinned. The scope says which identifier counts, but the
// value keeps whatever the server sent.
struct PinnedScope {
    PinScope scope = PinScope::Unknown;
    std::optional<std::string> nodeId;
    std::optional<std::string> countryCode;
    std::optional<std::string> provinceCode;

    bool operator==(const PinnedScope&) const = default;
};

// What the user asks to pin: the scope and its one identifier (node id,
// country code or province code), sent as given.
struct PinTarget {
    PinScope scope = PinScope::Node;
    std::string value;

    bool operator==(const PinTarget&) const = default;
};

// The server's answer to a pin.
struct PinNodeResult {
    std::optional<std::string> pinnedNodeId;
    Node node;
    std::optional<PinnedScope> pinned;

    bool operator==(const PinNodeResult&) const = default;
};

}  // namespace qiv
