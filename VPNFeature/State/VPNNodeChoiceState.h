#pragma once

#include "CoreKit/LoadState.h"
#include "DomainKit/Account/UserProfile.h"
#include "DomainKit/VPN/ExitIP.h"
#include "DomainKit/VPN/NodeAreas.h"
#include "DomainKit/VPN/NodeCatalog.h"
#include "DomainKit/VPN/RecentNodeEntry.h"
#include "VPNFeature/State/ServerListTarget.h"

#include <QtCore/QString>

#include <optional>
#include <string>
#include <vector>

namespace qiv {

// What the node choice holds: the account's profile, the catalogue with its
// pin, the areas, the recent places, the server list on screen, the pin in
// flight and the exit IP of the running line. The queries below read only
// this state.
struct VPNNodeChoiceState {
    std::optional<UserProfile> profile;
    bool profileLoadFailed = false;
    std::optional<NodeCatalog> catalog;
    LoadState catalogState = LoadState::idle();
    std::optional<NodeAreas> areas;
    LoadState areasState = LoadState::idle();
    std::optional<ExitIP> exitIP;
    bool isFetchingExitIP = false;
    std::vector<RecentNodeEntry> recentNodes;
    std::optional<QString> pinningId;
    std::optional<ServerListTarget> serverList;

    bool operator==(const VPNNodeChoiceState&) const = default;

    // The catalogue's pin; a bare pinned node id reads as a node pin.
    std::optional<PinnedScope> pinnedScope() const;
    QString countryName(const std::string& code) const;
    std::optional<QString> provinceName(const std::optional<std::string>& code) const;
    // The country's name, " · " and the province (mainland) or city, unless
    // the name already holds it.
    QString placeLabel(const Node& node) const;
    bool isCurrentPin(const PinTarget& target) const;
    bool isPinnedRegion(const std::string& countryCode) const;
    std::optional<std::string> pinnedServerId() const;
    // The pinned server's country: the catalogue's node, else the pin's own.
    std::optional<std::string> pinnedServerCountry() const;
    bool isServerListAutoPinned(const ServerListTarget& target) const;
    bool hasServers(const std::string& countryCode, const std::optional<std::string>& provinceCode) const;
    // "CN"'s name, " · " and the province's.
    QString provinceTitle(const ProvinceSummary& province) const;

    // The node's city name when it has a non-empty one, otherwise its city.
    static QString displayCity(const Node& node);
};

}  // namespace qiv
