#include "VPNFeature/Presentation/ServerListPresentation.h"

#include "DomainKit/VPN/ServerOrder.h"
#include "VPNFeature/Presentation/NodeListPresentation.h"

#include <QtCore/QSet>

#include <algorithm>
#include <set>
#include <string>

namespace qiv {

namespace {

QString serverListLoadSuffix(std::optional<LoadLevel> level) {
    if (!level) return {};
    switch (*level) {
        case LoadLevel::Normal: return {};
        case LoadLevel::Busy: return QStringLiteral(" · 较忙");
        case LoadLevel::Full: return QStringLiteral(" · 繁忙");
        case LoadLevel::Maintenance: return QStringLiteral(" · 维护中");
        case LoadLevel::Unknown: break;
    }
    return QStringLiteral(" · 未知");
}

QString serverListFigure(const std::optional<std::int64_t>& value) {
    return value ? QString::number(*value) : QStringLiteral("--");
}

}  // namespace

std::vector<Node> ServerListPresentation::nodes(const std::optional<NodeCatalog>& catalog,
                                                const ServerListTarget& target) {
    if (!catalog) return {};
    std::vector<Node> matches;
    for (const Node& node : catalog->nodes) {
        if (node.countryCode != target.countryCode) continue;
        if (target.provinceCode && node.provinceCode != target.provinceCode) continue;
        matches.push_back(node);
    }
    return ServerOrder::sorted(std::move(matches));
}

std::vector<QString> ServerListPresentation::cities(const std::vector<Node>& nodes) {
    std::vector<QString> result;
    // Looked up, not searched: a catalogue may name thousands of cities.
    QSet<QString> seen;
    for (const Node& node : nodes) {
        QString city = NodeListPresentation::displayCity(node);
        if (city.isEmpty() || seen.contains(city)) continue;
        seen.insert(city);
        result.push_back(std::move(city));
    }
    return result;
}

std::vector<ServerListPresentation::CityChip> ServerListPresentation::chips(const std::vector<Node>& nodes) {
    const std::vector<QString> names = cities(nodes);
    if (names.size() < 2) return {};
    std::vector<CityChip> result;
    result.push_back(CityChip{std::nullopt, QStringLiteral("全部 ") + QString::number(nodes.size())});
    for (const QString& name : names) result.push_back(CityChip{name, name});
    return result;
}

std::vector<Node> ServerListPresentation::filtered(const std::vector<Node>& nodes, const std::optional<QString>& city) {
    if (!city) return nodes;
    std::vector<Node> result;
    std::copy_if(nodes.begin(), nodes.end(), std::back_inserter(result),
                 [&](const Node& node) { return NodeListPresentation::displayCity(node) == *city; });
    return result;
}

QString ServerListPresentation::headerSubtitle(std::int64_t count) {
    return QString::number(count) + QStringLiteral(" 台服务器 · 固定后出口 IP 稳定");
}

QString ServerListPresentation::cardSubtitle(const Node& node) {
    return serverListFigure(node.latencyMs) + QStringLiteral("ms · 负载 ") + serverListFigure(node.loadPct) +
           QStringLiteral("%") + serverListLoadSuffix(node.loadLevel);
}

bool ServerListPresentation::isSelectable(const Node& node) {
    return node.available && node.loadLevel != LoadLevel::Maintenance;
}

QString ServerListPresentation::pinnedToast(const Node& node) {
    QString text = QStringLiteral("已固定 ") + QString::fromStdString(node.name);
    if (node.loadLevel == LoadLevel::Full) text += QStringLiteral("，该线路繁忙，速度可能受影响");
    return text;
}

ServerListPresentation::Content ServerListPresentation::content(const VPNNodeChoiceState& places,
                                                                const ServerListTarget& target) {
    switch (places.catalogState.kind()) {
        case LoadState::Kind::Idle:
        case LoadState::Kind::Loading: return Content::Placeholder;
        case LoadState::Kind::Failed: return Content::Failed;
        case LoadState::Kind::Loaded: break;
    }
    return nodes(places.catalog, target).empty() ? Content::Empty : Content::List;
}

QString ServerListPresentation::backTitle(const ServerListTarget& target) {
    return target.provinceCode ? QStringLiteral("返回中国大陆省份") : QStringLiteral("返回选择节点");
}

QString ServerListPresentation::autoPinningId(const ServerListTarget& target) {
    if (target.provinceCode) return QStringLiteral("province:") + QString::fromStdString(*target.provinceCode);
    return QStringLiteral("country:") + QString::fromStdString(target.countryCode);
}

bool ServerListPresentation::isAutoPinning(const VPNNodeChoiceState& places, const ServerListTarget& target) {
    return places.pinningId == autoPinningId(target);
}

QString ServerListPresentation::autoSubtitle(const ServerListTarget& target) {
    return QStringLiteral("由服务端在") + target.title + QStringLiteral("的可用服务器中选择");
}

QString ServerListPresentation::autoSpokenLabel(bool selected) {
    return selected ? autoTitle() + QStringLiteral("，已选中") : autoTitle();
}

QString ServerListPresentation::currentPinText(const VPNNodeChoiceState& places, const ServerListTarget& target) {
    const auto pinnedId = places.pinnedServerId();
    if (pinnedId && places.catalog) {
        if (const Node* node = places.catalog->node(pinnedId))
            return QStringLiteral("当前固定：") + places.countryName(node->countryCode) + QStringLiteral(" · ") +
                   QString::fromStdString(node->name);
    }
    if (places.isServerListAutoPinned(target))
        return QStringLiteral("当前固定：") + target.title + QStringLiteral("（自动选择服务器）");
    return QStringLiteral("当前未固定") + target.title + QStringLiteral("的服务器");
}

std::optional<QString> ServerListPresentation::shownCity(const std::vector<Node>& nodes,
                                                         const std::optional<QString>& chosen) {
    return shownCity(chips(nodes), chosen);
}

std::optional<QString> ServerListPresentation::shownCity(const std::vector<CityChip>& chips,
                                                         const std::optional<QString>& chosen) {
    if (!chosen) return std::nullopt;
    for (const auto& chip : chips)
        if (chip.city == chosen) return chosen;
    return std::nullopt;
}

ServerListPresentation::Page ServerListPresentation::page(const VPNNodeChoiceState& places,
                                                          const ServerListTarget& target,
                                                          const std::optional<QString>& chosenCity) {
    const std::vector<Node> all = nodes(places.catalog, target);
    Page page;
    page.content = content(places, target);
    page.subtitle = headerSubtitle(std::int64_t(all.size()));
    page.failure = places.catalogState.text();
    page.anyPinning = places.pinningId.has_value();
    page.autoSelected = places.isServerListAutoPinned(target);
    page.autoPinning = isAutoPinning(places, target);
    page.pinText = currentPinText(places, target);
    if (page.content != Content::List) return page;
    page.showsAutoRow = showsAutoRow(all);
    page.chips = chips(all);
    page.city = shownCity(page.chips, chosenCity);
    const std::optional<std::string> pinnedId = places.pinnedServerId();
    std::set<std::string> tiled;
    for (Node& node : filtered(all, page.city)) {
        // One tile per server, even should the catalogue name one twice.
        if (!tiled.insert(node.nodeId).second) continue;
        const bool pinning = places.pinningId == QStringLiteral("node:") + QString::fromStdString(node.nodeId);
        const bool pinned = pinnedId == node.nodeId;
        page.tiles.push_back(Tile{std::move(node), pinned, pinning, page.anyPinning});
    }
    return page;
}

}  // namespace qiv
