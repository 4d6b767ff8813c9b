#pragma once

#include "CoreKit/Async/Cancel.h"
#include "DomainKit/VPN/ExitIP.h"
#include "DomainKit/VPN/ExitIPTarget.h"
#include "DomainKit/VPN/NodeAreas.h"
#include "DomainKit/VPN/NodeCatalog.h"
#include "DomainKit/VPN/Pinning.h"
#include "DomainKit/VPN/ProbeTargets.h"
#include "DomainKit/VPN/TunnelProfile.h"
#include "DomainKit/VPN/TunnelRequest.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <string>

namespace qiv {

// The VPN domain's way to the backend's nodes, pins and tunnel profiles. Every
// operation fails with DomainError, or with CancelledError once `token` is
// cancelled. Nothing is cached: each call asks the backend.
class NodeRepository {
public:
    virtual ~NodeRepository() = default;

    // The catalogue; the account's pin it carries is remembered for that account.
    virtual QCoro::Task<NodeCatalog> fetchCatalog(CancelToken token = {}) = 0;
    // The account's pin from a fresh catalogue (remembered as fetchCatalog() does); none when nothing is pinned.
    virtual QCoro::Task<std::optional<PinnedScope>> fetchPinnedScope(CancelToken token = {}) = 0;
    // Pins a node, a country or a province; a target of scope `Unknown` fails
    // with `validation` before anything is sent.
    virtual QCoro::Task<PinNodeResult> pin(PinTarget target, CancelToken token = {}) = 0;
    virtual QCoro::Task<void> unpin(CancelToken token = {}) = 0;
    virtual QCoro::Task<NodeAreas> fetchAreas(std::string countryCode, CancelToken token = {}) = 0;
    // A `Hidden` target fails without a request, so does a host name that is not valid.
    virtual QCoro::Task<ExitIP> fetchExitIP(ExitIPTarget target, CancelToken token = {}) = 0;
    virtual QCoro::Task<ProbeTargets> fetchProbeTargets(CancelToken token = {}) = 0;
    // A profile for `accountId` only: while another account's session (or none)
    // is stored, nothing is sent and the call fails with `sessionChanged`.
    virtual QCoro::Task<TunnelProfile> fetchTunnelProfile(TunnelRequest request, std::string accountId,
                                                          CancelToken token = {}) = 0;
};

}  // namespace qiv
