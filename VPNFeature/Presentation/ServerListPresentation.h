#pragma once

#include "DomainKit/VPN/Node.h"
#include "DomainKit/VPN/NodeCatalog.h"
#include "VPNFeature/State/ServerListTarget.h"
#include "VPNFeature/State/VPNNodeChoiceState.h"

#include <QtCore/QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace qiv {

// What the server list of a country or a mainland province shows, and the
// texts the model shows for it too. Pure.
struct ServerListPresentation {
    // What the main card shows below its header.
    enum class Content { Placeholder, Failed, Empty, List };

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

    static Content content(const VPNNodeChoiceState& places, const ServerListTarget& target);
    static QString backTitle(const ServerListTarget& target);
    // "province:GD" or "country:JP": the pin the automatic row starts.
    static QString autoPinningId(const ServerListTarget& target);
    static bool isAutoPinning(const VPNNodeChoiceState& places, const ServerListTarget& target);
    static QString autoTitle() { return QStringLiteral("自动选择延迟最低的服务器"); }
    static QString autoSubtitle(const ServerListTarget& target);
    static QString autoSpokenLabel(bool selected);
    static QString currentPinText(const VPNNodeChoiceState& places, const ServerListTarget& target);
    // The city the grid is filtered by: the chosen one while a chip offers
    // it, otherwise none, so a filter whose city went away never hides the
    // whole list behind a missing chip.
    static std::optional<QString> shownCity(const std::vector<Node>& nodes, const std::optional<QString>& chosen);
    // The same among chips already made.
    static std::optional<QString> shownCity(const std::vector<CityChip>& chips, const std::optional<QString>& chosen);

    // One server tile as the grid draws it.
    struct Tile {
        Node node;
        bool isPinned = false;
        bool isPinning = false;
        // Every tile takes no clicks while any pin runs.
        bool disabled = false;

        const std::string& id() const { return node.nodeId; }
        bool operator==(const Tile&) const = default;
    };

    // Everything the page draws, from the node choice, the target and the
    // city the page's chip chose.
    struct Page {
        Content content = Content::Placeholder;
        QString subtitle;
        QString failure;
        bool showsAutoRow = false;
        bool autoSelected = false;
        bool autoPinning = false;
        bool anyPinning = false;
        // Only for the list: none otherwise.
        std::vector<CityChip> chips;
        std::optional<QString> city;
        std::vector<Tile> tiles;
        QString pinText;

        bool operator==(const Page&) const = default;
    };
    static Page page(const VPNNodeChoiceState& places, const ServerListTarget& target,
                     const std::optional<QString>& chosenCity);
};

}  // namespace qiv
