#include "VPNFeature/Presentation/ProvincePagePresentation.h"

#include "VPNFeature/Presentation/NodeListPresentation.h"

#include <QtCore/QStringList>

namespace qiv {

ProvincePagePresentation::Content ProvincePagePresentation::content(const LoadState& areasState) {
    switch (areasState.kind()) {
        case LoadState::Kind::Failed: return Content::Failed;
        case LoadState::Kind::Loaded: return Content::Provinces;
        case LoadState::Kind::Idle:
        case LoadState::Kind::Loading: break;
    }
    return Content::Placeholder;
}

std::optional<std::string> ProvincePagePresentation::pinnedProvince(const VPNNodeChoiceState& places) {
    const auto pinned = places.pinnedScope();
    if (!pinned || pinned->scope != PinScope::Province) return std::nullopt;
    return pinned->provinceCode;
}

bool ProvincePagePresentation::pinnedMainlandCountry(const VPNNodeChoiceState& places) {
    const auto pinned = places.pinnedScope();
    return pinned && pinned->scope == PinScope::Country && pinned->countryCode == NodeListPresentation::mainlandCode;
}

std::optional<ProvinceSummary> ProvincePagePresentation::selected(const VPNNodeChoiceState& places,
                                                                  const std::optional<std::string>& selectedCode) {
    if (!places.areas) return std::nullopt;
    const std::optional<std::string> wanted = selectedCode ? selectedCode : pinnedProvince(places);
    if (wanted) {
        for (const ProvinceSummary& province : places.areas->allProvinces())
            if (province.provinceCode == *wanted) return province;
    }
    return places.areas->fastestSelectableProvince();
}

QString ProvincePagePresentation::summaryText(const VPNNodeChoiceState& places) {
    if (!places.areas) return QStringLiteral("按省份就近选择出口");
    return QString::number(places.areas->provinceCount) + QStringLiteral(" 个省级地区 · ") +
           QString::number(places.areas->nodeCount) + QStringLiteral(" 个服务节点");
}

QString ProvincePagePresentation::exitText(const VPNNodeChoiceState& places, const ProvinceSummary& province) {
    const QString count = QString::number(province.nodeCount) + QStringLiteral(" 个节点");
    const std::vector<QString> cities = NodeListPresentation::exitCities(province.provinceCode, places.catalog);
    if (cities.empty()) return count;
    QStringList joined(cities.begin(), cities.end());
    return joined.join(QStringLiteral(" / ")) + QStringLiteral(" 出口 · ") + count;
}

bool ProvincePagePresentation::canDrillDown(const VPNNodeChoiceState& places, const ProvinceSummary& province) {
    return places.hasServers(std::string(NodeListPresentation::mainlandCode), province.provinceCode);
}

bool ProvincePagePresentation::isPinning(const VPNNodeChoiceState& places, const ProvinceSummary& province) {
    return places.pinningId == QStringLiteral("province:") + QString::fromStdString(province.provinceCode);
}

QString ProvincePagePresentation::connectTitle(const ProvinceSummary& province) {
    return QStringLiteral("连接") + QString::fromStdString(province.name) + QStringLiteral("线路");
}

QString ProvincePagePresentation::serversTitle(const ProvinceSummary& province) {
    return QStringLiteral("查看") + QString::fromStdString(province.name) + QStringLiteral("的服务器 →");
}

QString ProvincePagePresentation::loadWord(LoadLevel level) {
    // The load bar's words; the bar itself is not shown here.
    return NodeListPresentation::loadBar(level)->text;
}

QString ProvincePagePresentation::latencyValue(const ProvinceSummary& province) {
    if (!province.minLatencyMs) return QStringLiteral("--");
    return QString::number(*province.minLatencyMs) + QStringLiteral("ms");
}

std::array<ProvincePagePresentation::Stat, 3> ProvincePagePresentation::stats(const ProvinceSummary& province) {
    return {Stat{latencyValue(province), QStringLiteral("参考延迟")},
            Stat{loadWord(province.loadLevel), QStringLiteral("繁忙程度")},
            Stat{QString::number(province.nodeCount), QStringLiteral("节点")}};
}

}  // namespace qiv
