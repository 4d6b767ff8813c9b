#include "VPNFeature/Presentation/ServerListPresentation.h"

#include "DomainKit/VPN/ServerOrder.h"
#include "VPNFeature/Presentation/NodeListPresentation.h"

#include <algorithm>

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
    for (const Node& node : nodes) {
        QString city = NodeListPresentation::displayCity(node);
        if (city.isEmpty() || std::find(result.begin(), result.end(), city) != result.end()) continue;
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

}  // namespace qiv
