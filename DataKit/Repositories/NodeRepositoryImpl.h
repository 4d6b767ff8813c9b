#pragma once

#include "DataKit/API/APIClient.h"
#include "DataKit/Records/NodeRecords.h"
#include "DataKit/Records/PinRecords.h"
#include "DataKit/Stores/SessionStore.h"
#include "DomainKit/VPN/NodeRepository.h"

#include <optional>
#include <string>

namespace qiv {

// The node repository over the backend. Each operation is one send through the
// client; the reply is mapped to the domain and failures pass through as the
// client throws them. The pin that the catalogue, pin and unpin replies report
// is kept on the stored session of the account that was signed in when the
// call began, and of no other. Keeps no state of its own, so calls may overlap;
// `client` and `sessionStore` must outlive every call.
class NodeRepositoryImpl final : public NodeRepository {
public:
    static constexpr const char* hiddenExitIPMessage = "出口 IP 已隐藏，不发送请求";

    NodeRepositoryImpl(APIClient& client, SessionStore& sessionStore);

    QCoro::Task<NodeCatalog> fetchCatalog(CancelToken token = {}) override;
    QCoro::Task<std::optional<PinnedScope>> fetchPinnedScope(CancelToken token = {}) override;
    QCoro::Task<PinNodeResult> pin(PinTarget target, CancelToken token = {}) override;
    QCoro::Task<void> unpin(CancelToken token = {}) override;
    QCoro::Task<NodeAreas> fetchAreas(std::string countryCode, CancelToken token = {}) override;
    QCoro::Task<ExitIP> fetchExitIP(ExitIPTarget target, CancelToken token = {}) override;
    QCoro::Task<ProbeTargets> fetchProbeTargets(CancelToken token = {}) override;
    QCoro::Task<TunnelProfile> fetchTunnelProfile(TunnelRequest request, std::string accountId,
                                                  CancelToken token = {}) override;

private:
    // The catalogue record, its pin stored for the account signed in before the request.
    QCoro::Task<NodeCatalogDTO> fetchCatalogRecord(CancelToken token);
    // The stored session's account: its stored id, else its profile's uid.
    std::optional<std::string> currentAccountId();
    void storePin(const std::optional<std::string>& accountId, std::optional<PinnedScopeDTO> scope);

    APIClient& client_;
    SessionStore& sessionStore_;
};

}  // namespace qiv
