#include "VPNFeature/Presentation/NodeListPresentation.h"

#include "CoreKit/Unicode.h"
#include "DomainKit/VPN/CountryDisplayNames.h"

#include <algorithm>

namespace qiv {

namespace {

QString nodeListText(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

bool nodeListTermMatches(const std::string& term, const QString& query) {
    return nodeListText(term).toLower().contains(query);
}

QString nodeListLoadWord(LoadLevel level) {
    switch (level) {
        case LoadLevel::Normal: return QStringLiteral("正常");
        case LoadLevel::Busy: return QStringLiteral("较忙");
        case LoadLevel::Full: return QStringLiteral("繁忙");
        case LoadLevel::Maintenance: return QStringLiteral("维护中");
        case LoadLevel::Unknown: break;
    }
    return QStringLiteral("未知");
}

QString nodeListAreaName(AreaCode code) {
    switch (code) {
        case AreaCode::East: return QStringLiteral("华东");
        case AreaCode::South: return QStringLiteral("华南");
        case AreaCode::North: return QStringLiteral("华北");
        case AreaCode::Central: return QStringLiteral("华中");
        case AreaCode::Southwest: return QStringLiteral("西南");
        case AreaCode::Northwest: return QStringLiteral("西北");
        case AreaCode::Northeast: return QStringLiteral("东北");
        case AreaCode::Unknown: break;
    }
    return QStringLiteral("未知");
}

bool nodeListCountryMatches(const NodeCatalog& catalog, const CountrySummary& country, const QString& name,
                            const QString& query, const std::vector<std::string>& provinceNames) {
    if (name.toLower().contains(query)) return true;
    if (nodeListTermMatches(country.countryCode, query)) return true;
    for (const Node& node : catalog.nodes) {
        if (node.countryCode != country.countryCode) continue;
        if (NodeListPresentation::displayCity(node).toLower().contains(query)) return true;
        if (nodeListTermMatches(node.city, query)) return true;
        if (node.provinceName && nodeListTermMatches(*node.provinceName, query)) return true;
    }
    if (country.countryCode == NodeListPresentation::mainlandCode) {
        return std::any_of(provinceNames.begin(), provinceNames.end(),
                           [&](const std::string& province) { return nodeListTermMatches(province, query); });
    }
    return false;
}

bool nodeListRowIsPinned(const NodeCatalog& catalog, const std::string& countryCode,
                         const std::optional<PinnedScope>& pinned) {
    if (!pinned) return false;
    if (pinned->scope == PinScope::Country && pinned->countryCode) return *pinned->countryCode == countryCode;
    switch (pinned->scope) {
        case PinScope::Province: return countryCode == NodeListPresentation::mainlandCode;
        case PinScope::Node: {
            const Node* node = catalog.node(pinned->nodeId);
            return node && node->countryCode == countryCode;
        }
        case PinScope::Country:
        case PinScope::Unknown: break;
    }
    return false;
}

}  // namespace

QString NodeListPresentation::AreaChip::id() const {
    return area ? QString::fromUtf8(toWire(*area)) : QStringLiteral("all");
}

std::optional<NodeListPresentation::LoadBar> NodeListPresentation::loadBar(std::optional<LoadLevel> level) {
    if (!level) return std::nullopt;
    switch (*level) {
        case LoadLevel::Normal: return LoadBar{1.0 / 3.0, LatencyTone::Good, QStringLiteral("正常")};
        case LoadLevel::Busy: return LoadBar{2.0 / 3.0, LatencyTone::Fair, QStringLiteral("较忙")};
        case LoadLevel::Full: return LoadBar{1.0, LatencyTone::Poor, QStringLiteral("繁忙")};
        case LoadLevel::Maintenance: return LoadBar{0, LatencyTone::Unknown, QStringLiteral("维护中")};
        case LoadLevel::Unknown: break;
    }
    return LoadBar{0, LatencyTone::Unknown, QStringLiteral("未知")};
}

std::string_view NodeListPresentation::rawValue(Segment segment) {
    return segment == Segment::Inbound ? "inbound" : "all";
}

std::optional<NodeListPresentation::Segment> NodeListPresentation::segment(std::string_view rawValue) {
    for (const Segment candidate : allSegments) {
        if (NodeListPresentation::rawValue(candidate) == rawValue) return candidate;
    }
    return std::nullopt;
}

QString NodeListPresentation::title(Segment segment) {
    return segment == Segment::Inbound ? QStringLiteral("回国线路") : QStringLiteral("全部");
}

std::vector<NodeListPresentation::Segment> NodeListPresentation::segments(const std::optional<NodeCatalog>& catalog) {
    const bool hasInbound =
        catalog && std::any_of(catalog->countries.begin(), catalog->countries.end(),
                               [](const CountrySummary& country) { return country.routeType == RouteType::InboundCN; });
    if (hasInbound) return {Segment::All, Segment::Inbound};
    return {Segment::All};
}

std::vector<NodeListPresentation::CountryRow> NodeListPresentation::rows(
    const std::optional<NodeCatalog>& catalog, Segment segment, const QString& search,
    const std::optional<PinnedScope>& pinned, const std::vector<std::string>& provinceNames) {
    if (!catalog) return {};
    const QString query = QString::fromStdString(unicode::trimWhitespace(search.toStdString())).toLower();
    std::vector<CountryRow> result;
    for (const CountrySummary& country : catalog->countries) {
        if (segment == Segment::Inbound && country.routeType != RouteType::InboundCN) continue;
        const QString name =
            QString::fromStdString(CountryDisplayNames::name(country.countryCode, country.countryName));
        if (!query.isEmpty() && !nodeListCountryMatches(*catalog, country, name, query, provinceNames)) continue;

        CountryRow row;
        row.countryCode = country.countryCode;
        row.name = name;
        const QString nodes = QString::number(country.nodeCount) + QStringLiteral(" 节点");
        row.subtitle = country.hasAreas && country.provinceCount
                           ? QString::number(*country.provinceCount) + QStringLiteral(" 个省级地区 · ") + nodes
                           : nodes;
        row.latencyMs = country.minLatencyMs;
        row.isMaintenance = country.nodeCount == 0 || country.loadLevel == LoadLevel::Maintenance;
        row.load = row.isMaintenance ? loadBar(LoadLevel::Maintenance) : loadBar(country.loadLevel);
        row.isPinned = nodeListRowIsPinned(*catalog, country.countryCode, pinned);
        row.hasAreas = country.hasAreas;
        row.summary = country;
        result.push_back(std::move(row));
    }
    return result;
}

std::vector<NodeListPresentation::AreaChip> NodeListPresentation::areaChips(const std::optional<NodeAreas>& areas) {
    if (!areas) return {};
    std::vector<AreaChip> chips;
    chips.push_back(AreaChip{std::nullopt, QStringLiteral("全部 ") + QString::number(areas->allProvinces().size())});
    for (const AreaSummary& area : areas->areas) {
        chips.push_back(AreaChip{
            area.areaCode, area.name.empty() ? nodeListAreaName(area.areaCode) : QString::fromStdString(area.name)});
    }
    return chips;
}

std::vector<ProvinceSummary> NodeListPresentation::provinces(const std::optional<NodeAreas>& areas,
                                                             std::optional<AreaCode> area) {
    if (!areas) return {};
    if (!area) return areas->allProvinces();
    for (const AreaSummary& summary : areas->areas) {
        if (summary.areaCode == *area) return summary.provinces;
    }
    return {};
}

QString NodeListPresentation::provinceSubtitle(const ProvinceSummary& province) {
    if (province.nodeCount < 1 || province.loadLevel == LoadLevel::Maintenance) return QStringLiteral("维护中");
    return QString::number(province.nodeCount) + QStringLiteral(" 节点 · ") + nodeListLoadWord(province.loadLevel);
}

std::vector<QString> NodeListPresentation::exitCities(const std::string& provinceCode,
                                                      const std::optional<NodeCatalog>& catalog) {
    std::vector<QString> cities;
    if (!catalog) return cities;
    for (const Node& node : catalog->nodes) {
        if (!node.provinceCode || *node.provinceCode != provinceCode) continue;
        QString city = displayCity(node);
        if (city.isEmpty() || std::find(cities.begin(), cities.end(), city) != cities.end()) continue;
        cities.push_back(std::move(city));
    }
    if (cities.size() > 3) cities.resize(3);
    return cities;
}

QString NodeListPresentation::displayCity(const Node& node) {
    return VPNNodeChoiceState::displayCity(node);
}

NodeListPresentation::Content NodeListPresentation::content(const LoadState& catalogState, bool hasRows) {
    switch (catalogState.kind()) {
        case LoadState::Kind::Failed: return Content::Failed;
        case LoadState::Kind::Idle:
        case LoadState::Kind::Loading: return Content::Placeholder;
        case LoadState::Kind::Loaded: return hasRows ? Content::Rows : Content::Empty;
    }
    return Content::Placeholder;
}

QString NodeListPresentation::emptyText(const QString& search) {
    return search.isEmpty() ? QStringLiteral("暂无可用节点") : QStringLiteral("没有找到匹配的国家、城市或省份");
}

bool NodeListPresentation::showsSegments(const std::optional<NodeCatalog>& catalog) {
    return segments(catalog).size() >= 2;
}

bool NodeListPresentation::showsInboundCard(const std::optional<NodeCatalog>& catalog) {
    if (!catalog) return false;
    return std::any_of(catalog->countries.begin(), catalog->countries.end(),
                       [](const CountrySummary& country) { return country.routeType == RouteType::InboundCN; });
}

std::vector<NodeListPresentation::CountryRow> NodeListPresentation::rows(const VPNNodeChoiceState& places,
                                                                         Segment segment, const QString& search) {
    std::vector<std::string> provinceNames;
    if (places.areas)
        for (const ProvinceSummary& province : places.areas->allProvinces()) provinceNames.push_back(province.name);
    return rows(places.catalog, segment, search, places.pinnedScope(), provinceNames);
}

NodeListPresentation::Page NodeListPresentation::page(const VPNNodeChoiceState& places, Segment segment,
                                                      const QString& search) {
    Page page;
    page.segments = segments(places.catalog);
    page.showsSegments = page.segments.size() >= 2;
    page.showsInboundCard = showsInboundCard(places.catalog);
    std::vector<CountryRow> found = rows(places, segment, search);
    page.content = content(places.catalogState, !found.empty());
    if (page.content == Content::Rows) page.rows = std::move(found);
    if (page.content == Content::Empty) page.emptyText = emptyText(search);
    if (page.content == Content::Failed) page.failure = places.catalogState.text();
    return page;
}

}  // namespace qiv
