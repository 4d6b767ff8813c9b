#include "DataKit/Repositories/NodeRepositoryImpl.h"

#include "DataKit/API/Endpoints/NodeEndpoints.h"
#include "DataKit/Mappings/VPNMappings.h"
#include "DomainKit/DomainError.h"

#include <utility>

namespace qiv {
namespace {

// The pin a pin reply leaves in force: the reply's own, else a node pin made
// from the pinned node id and the node's country, else none.
std::optional<PinnedScopeDTO> resultingPin(const PinNodeResultDTO& record, const PinNodeResult& result) {
    if (record.pinned) return record.pinned;
    if (!record.pinnedNodeId) return std::nullopt;
    return fromDomain(PinnedScope{
        .scope = PinScope::Node,
        .nodeId = record.pinnedNodeId,
        .countryCode = result.node.countryCode,  // the mapping wrote it in capitals
        .provinceCode = std::nullopt,
    });
}

}  // namespace

NodeRepositoryImpl::NodeRepositoryImpl(APIClient& client, SessionStore& sessionStore)
    : client_(client), sessionStore_(sessionStore) {}

QCoro::Task<NodeCatalog> NodeRepositoryImpl::fetchCatalog(CancelToken token) {
    const NodeCatalogDTO record = co_await fetchCatalogRecord(std::move(token));
    co_return toDomain(record);
}

QCoro::Task<std::optional<PinnedScope>> NodeRepositoryImpl::fetchPinnedScope(CancelToken token) {
    const NodeCatalogDTO record = co_await fetchCatalogRecord(std::move(token));
    if (!record.pinned) co_return std::nullopt;
    co_return toDomain(*record.pinned);
}

QCoro::Task<PinNodeResult> NodeRepositoryImpl::pin(PinTarget target, CancelToken token) {
    // An unknown scope throws here, before the session is read or anything is sent.
    PinNodeRequestDTO body = fromDomain(target);
    const std::optional<std::string> accountId = currentAccountId();
    const PinNodeResultDTO record = co_await client_.send(APIEndpoints::pinNode(std::move(body)), std::move(token));
    PinNodeResult result = toDomain(record);
    storePin(accountId, resultingPin(record, result));
    co_return result;
}

QCoro::Task<void> NodeRepositoryImpl::unpin(CancelToken token) {
    const std::optional<std::string> accountId = currentAccountId();
    co_await client_.send(APIEndpoints::unpinNode(), std::move(token));
    storePin(accountId, std::nullopt);
}

QCoro::Task<NodeAreas> NodeRepositoryImpl::fetchAreas(std::string countryCode, CancelToken token) {
    // The endpoint writes the code in capitals.
    const NodeAreasDTO record = co_await client_.send(APIEndpoints::getNodeAreas(countryCode), std::move(token));
    co_return toDomain(record);
}

QCoro::Task<ExitIP> NodeRepositoryImpl::fetchExitIP(ExitIPTarget target, CancelToken token) {
    if (target.kind() == ExitIPTarget::Kind::Hidden) throw DomainError::unknown(hiddenExitIPMessage);
    Endpoint<ExitIPDTO> endpoint =
        APIEndpoints::getExitIP(target.kind() == ExitIPTarget::Kind::Host ? target.hostName() : std::nullopt);
    // The client refuses such a host too, but only once it builds the request,
    // after a token refresh it may already have sent: a host the profile got
    // wrong must cost no request at all.
    const std::optional<std::string>& host = endpoint.call().hostOverride;
    if (host && !ExitIPTarget::isValidHost(*host)) {
        throw DomainError::unknown("无效的请求地址：" + endpoint.displayPath());
    }
    const ExitIPDTO record = co_await client_.send(std::move(endpoint), std::move(token));
    co_return toDomain(record);
}

QCoro::Task<ProbeTargets> NodeRepositoryImpl::fetchProbeTargets(CancelToken token) {
    const ProbeTargetsDTO record = co_await client_.send(APIEndpoints::getProbeTargets(), std::move(token));
    co_return toDomain(record);
}

QCoro::Task<TunnelProfile> NodeRepositoryImpl::fetchTunnelProfile(TunnelRequest request, std::string accountId,
                                                                  CancelToken token) {
    const TunnelProfileDTO record = co_await client_.send(
        APIEndpoints::getTunnelProfile(fromDomain(request), std::move(accountId)), std::move(token));
    co_return toDomain(record, request.mode);
}

QCoro::Task<NodeCatalogDTO> NodeRepositoryImpl::fetchCatalogRecord(CancelToken token) {
    // Read before the request: a session switched meanwhile gets nothing written.
    const std::optional<std::string> accountId = currentAccountId();
    NodeCatalogDTO record = co_await client_.send(APIEndpoints::getNodeCatalog(), std::move(token));
    storePin(accountId, record.pinned);
    co_return record;
}

std::optional<std::string> NodeRepositoryImpl::currentAccountId() {
    const std::optional<StoredSession> session = sessionStore_.current();
    if (!session) return std::nullopt;
    return session->accountId();
}

void NodeRepositoryImpl::storePin(const std::optional<std::string>& accountId, std::optional<PinnedScopeDTO> scope) {
    // The store writes only while its session is still this account's; a
    // missed write is no failure of the call.
    if (accountId) (void)sessionStore_.updatePinnedScope(*accountId, std::move(scope));
}

}  // namespace qiv
