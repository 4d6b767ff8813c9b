#include "VPNFeature/State/VPNNodeChoiceState.h"

#include "DomainKit/VPN/CountryDisplayNames.h"
#include "VPNFeature/VPNStrings.h"

namespace qiv {

std::optional<PinnedScope> VPNNodeChoiceState::pinnedScope() const {
    if (!catalog) return std::nullopt;
    if (catalog->pinned) return catalog->pinned;
    if (catalog->pinnedNodeId) return PinnedScope{PinScope::Node, catalog->pinnedNodeId, {}, {}};
    return std::nullopt;
}

QString VPNNodeChoiceState::countryName(const std::string& code) const {
    if (catalog) {
        for (const auto& country : catalog->countries) {
            if (country.countryCode == code)
                return QString::fromStdString(CountryDisplayNames::name(code, country.countryName));
        }
    }
    return QString::fromStdString(CountryDisplayNames::name(code, std::nullopt));
}

std::optional<QString> VPNNodeChoiceState::provinceName(const std::optional<std::string>& code) const {
    if (!code) return std::nullopt;
    if (areas) {
        for (const auto& province : areas->allProvinces()) {
            if (province.provinceCode == *code) return QString::fromStdString(province.name);
        }
    }
    if (catalog) {
        for (const auto& node : catalog->nodes) {
            if (node.provinceCode == code && node.provinceName && !node.provinceName->empty())
                return QString::fromStdString(*node.provinceName);
        }
    }
    return std::nullopt;
}

QString VPNNodeChoiceState::placeLabel(const Node& node) const {
    const QString name = countryName(node.countryCode);
    QString detail;
    if (node.countryCode == "CN" && node.provinceName && !node.provinceName->empty())
        detail = QString::fromStdString(*node.provinceName);
    else
        detail = displayCity(node);
    if (!detail.isEmpty() && !name.contains(detail)) return name + QStringLiteral(" · ") + detail;
    return name;
}

bool VPNNodeChoiceState::isCurrentPin(const PinTarget& target) const {
    const auto pinned = pinnedScope();
    if (!pinned || pinned->scope != target.scope) return false;
    switch (target.scope) {
        case PinScope::Node: return pinned->nodeId == target.value;
        case PinScope::Country: return pinned->countryCode == target.value;
        case PinScope::Province: return pinned->provinceCode == target.value;
        case PinScope::Unknown: return false;
    }
    return false;
}

bool VPNNodeChoiceState::isPinnedRegion(const std::string& countryCode) const {
    const auto pinned = pinnedScope();
    if (!pinned) return false;
    switch (pinned->scope) {
        case PinScope::Province: return countryCode == "CN";
        case PinScope::Country: return pinned->countryCode == countryCode;
        case PinScope::Node: return pinnedServerCountry() == countryCode;
        case PinScope::Unknown: return false;
    }
    return false;
}

std::optional<std::string> VPNNodeChoiceState::pinnedServerId() const {
    const auto pinned = pinnedScope();
    if (!pinned || pinned->scope != PinScope::Node) return std::nullopt;
    return pinned->nodeId;
}

std::optional<std::string> VPNNodeChoiceState::pinnedServerCountry() const {
    const auto pinned = pinnedScope();
    if (!pinned || pinned->scope != PinScope::Node) return std::nullopt;
    if (catalog) {
        if (const Node* node = catalog->node(pinned->nodeId)) return node->countryCode;
    }
    return pinned->countryCode;
}

bool VPNNodeChoiceState::isServerListAutoPinned(const ServerListTarget& target) const {
    const auto pinned = pinnedScope();
    if (!pinned) return false;
    if (target.provinceCode) return pinned->scope == PinScope::Province && pinned->provinceCode == target.provinceCode;
    return pinned->scope == PinScope::Country && pinned->countryCode == target.countryCode;
}

bool VPNNodeChoiceState::hasServers(const std::string& countryCode,
                                    const std::optional<std::string>& provinceCode) const {
    if (!catalog) return false;
    for (const auto& node : catalog->nodes) {
        if (node.countryCode != countryCode) continue;
        if (!provinceCode || node.provinceCode == provinceCode) return true;
    }
    return false;
}

QString VPNNodeChoiceState::provinceTitle(const ProvinceSummary& province) const {
    return countryName("CN") + QString::fromUtf8(VPNStrings::placeSeparator) + QString::fromStdString(province.name);
}

QString VPNNodeChoiceState::displayCity(const Node& node) {
    if (node.cityName && !node.cityName->empty()) return QString::fromStdString(*node.cityName);
    return QString::fromStdString(node.city);
}

}  // namespace qiv
