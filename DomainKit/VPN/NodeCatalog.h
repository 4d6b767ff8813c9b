#pragma once

#include "CoreKit/Types.h"
#include "CoreKit/WireWord.h"
#include "DomainKit/VPN/Node.h"
#include "DomainKit/VPN/Pinning.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qiv {

// Whether the account may pin a node or only gets the automatic choice.
enum class NodeSelection {
    Auto,      // "auto"
    Pinnable,  // "pinnable"
};

std::string_view toWire(NodeSelection selection);
// Exact match of the two words; any other word gives nothing.
template <>
std::optional<NodeSelection> fromWire<NodeSelection>(std::string_view word);

// The backend's countries and nodes with the account's current pin.
struct NodeCatalog {
    NodeSelection selectionMode = NodeSelection::Auto;
    std::optional<std::string> pinnedNodeId;
    std::vector<CountrySummary> countries;
    std::vector<Node> nodes;
    Date updatedAt{};
    std::optional<PinnedScope> pinned;

    // The first node with that id; none for an absent or unknown id.
    const Node* node(const std::optional<std::string>& id) const;

    bool operator==(const NodeCatalog&) const = default;
};

}  // namespace qiv
