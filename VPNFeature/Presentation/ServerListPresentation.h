#pragma once

#include "DomainKit/VPN/Node.h"
#include "DomainKit/VPN/NodeCatalog.h"
#include "VPNFeature/Model/ServerListTarget.h"

#include <QtCore/QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace qiv {

// What the server list of a country or a mainland province shows, and the
// texts the model shows for it too. Pure.
struct ServerListPresentation {
    // One chip of the city filter; no city is the chip for all cities.
    struct CityChip {
        std::optional<QString> city;
        QString title;

        // The city, or "all".
        QString id() const { return city.value_or(QStringLiteral("all")); }
        bool operator==(const CityChip&) const = default;
    };

    // The target's servers by `sort`, then by node id. A province target
    // takes only nodes carrying that province code.
    static std::vector<Node> nodes(const std::optional<NodeCatalog>& catalog, const ServerListTarget& target);
    // The distinct, non-empty display cities in list order.
    static std::vector<QString> cities(const std::vector<Node>& nodes);
    // None unless the servers lie in two cities or more.
    static std::vector<CityChip> chips(const std::vector<Node>& nodes);
    static std::vector<Node> filtered(const std::vector<Node>& nodes, const std::optional<QString>& city);
    static QString headerSubtitle(std::int64_t count);
    static bool showsAutoRow(const std::vector<Node>& nodes) { return nodes.size() >= 2; }
    // Latency, load percentage and a word for any load but a normal one.
    static QString cardSubtitle(const Node& node);
    // Available and not in maintenance; an absent load level counts as usable.
    static bool isSelectable(const Node& node);
    // "已固定 " and the server's name, with a warning when the server is full.
    static QString pinnedToast(const Node& node);
};

}  // namespace qiv
