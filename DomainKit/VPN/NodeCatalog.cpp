#include "DomainKit/VPN/NodeCatalog.h"

#include "CoreKit/WordTable.h"

namespace qiv {
namespace {

constexpr WordTable<NodeSelection, 2> selectionWords{{{
    {NodeSelection::Auto, "auto"},
    {NodeSelection::Pinnable, "pinnable"},
}}};
static_assert(selectionWords.isOneToOne());

}  // namespace

std::string_view toWire(NodeSelection selection) {
    return selectionWords.word(selection);
}
template <>
std::optional<NodeSelection> fromWire<NodeSelection>(std::string_view word) {
    return selectionWords.value(word);
}

const Node* NodeCatalog::node(const std::optional<std::string>& id) const {
    if (!id) return nullptr;
    for (const Node& candidate : nodes) {
        if (candidate.nodeId == *id) return &candidate;
    }
    return nullptr;
}

}  // namespace qiv
