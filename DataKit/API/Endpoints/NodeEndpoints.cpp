#include "DataKit/API/Endpoints/NodeEndpoints.h"

#include "DataKit/API/EndpointTable.h"

#include <QtCore/QString>

namespace qiv::APIEndpoints {
namespace {

std::string uppercased(const std::string& text) {
    return QString::fromStdString(text).toUpper().toStdString();
}

}  // namespace

Endpoint<NodeCatalogDTO> getNodeCatalog() {
    return {EndpointTable::getNodeCatalog, {}};
}

Endpoint<NodeAreasDTO> getNodeAreas(const std::string& countryCode) {
    return {EndpointTable::getNodeAreas, {.queryItems = {{"country", uppercased(countryCode)}}}};
}

Endpoint<PinNodeResultDTO> pinNode(PinNodeRequestDTO body) {
    return {EndpointTable::pinNode, {.body = EndpointBody::of(std::move(body))}};
}

Endpoint<EmptyData> unpinNode() {
    return {EndpointTable::unpinNode, {}};
}

Endpoint<TunnelProfileDTO> getTunnelProfile(TunnelProfileRequestDTO body, OptionalText accountId) {
    return {EndpointTable::getTunnelProfile,
            {.body = EndpointBody::of(std::move(body)), .binding = {.accountId = std::move(accountId)}}};
}

Endpoint<ProbeTargetsDTO> getProbeTargets() {
    return {EndpointTable::getProbeTargets, {}};
}

Endpoint<ExitIPDTO> getExitIP(OptionalText host) {
    return {EndpointTable::getExitIP, {.hostOverride = std::move(host)}};
}

}  // namespace qiv::APIEndpoints
