#include "DataKit/API/APIEndpoints.h"

#include "DataKit/API/EndpointTable.h"

#include "CoreKit/Unicode.h"

#include <QtCore/QString>

namespace qiv::APIEndpoints {
namespace {

std::vector<QueryItem> cursor(const OptionalText& after) {
    if (after && !after->empty()) return {{"after", *after}};
    return {};
}

std::string lowercased(const std::string& text) {
    return QString::fromStdString(text).toLower().toStdString();
}

std::string uppercased(const std::string& text) {
    return QString::fromStdString(text).toUpper().toStdString();
}

}  // namespace

Endpoint<TokenPairDTO> refresh(RefreshRequestDTO body, bool broadcastsSessionEvents, OptionalText sessionFingerprint) {
    return {EndpointTable::refresh,
            {.body = EndpointBody::of(std::move(body)),
             .quiet = !broadcastsSessionEvents,
             .binding = {.sessionFingerprint = std::move(sessionFingerprint)}}};
}

Endpoint<ChannelDTO> getChannel() {
    return {EndpointTable::getChannel, {}};
}

Endpoint<ChannelDTO> bindChannel(ChannelBindDTO body, OptionalText accountId) {
    return {EndpointTable::bindChannel,
            {.body = EndpointBody::of(std::move(body)), .binding = {.accountId = std::move(accountId)}}};
}

Endpoint<HealthDTO> health() {
    return {EndpointTable::health, {}};
}

Endpoint<AuthResultDTO> deviceAuth(DeviceAuthRequestDTO body) {
    return {EndpointTable::deviceAuth, {.body = EndpointBody::of(std::move(body))}};
}

Endpoint<AuthResultDTO> login(LoginRequestDTO body) {
    return {EndpointTable::login, {.body = EndpointBody::of(std::move(body))}};
}

Endpoint<EmptyData> requestPasswordReset(PasswordResetRequestDTO body) {
    return {EndpointTable::requestPasswordReset, {.body = EndpointBody::of(std::move(body))}};
}

Endpoint<AuthResultDTO> confirmPasswordReset(PasswordResetConfirmRequestDTO body) {
    return {EndpointTable::confirmPasswordReset, {.body = EndpointBody::of(std::move(body))}};
}

Endpoint<EmptyData> logout() {
    return {EndpointTable::logout, {}};
}

Endpoint<UserProfileDTO> getMe() {
    return {EndpointTable::getMe, {}};
}

Endpoint<EmptyData> deleteAccount() {
    return {EndpointTable::deleteAccount, {.body = EndpointBody::of(DeleteAccountRequestDTO{true})}};
}

Endpoint<UserProfileDTO> bindEmail(BindEmailRequestDTO body) {
    return {EndpointTable::bindEmail, {.body = EndpointBody::of(std::move(body))}};
}

Endpoint<DeviceListDTO> listDevices() {
    return {EndpointTable::listDevices, {}};
}

Endpoint<EmptyData> kickDevice(const std::string& deviceId) {
    // Checked before lower-casing, which would turn bad bytes into valid replacement characters.
    return {EndpointTable::kickDevice, {.pathValue = unicode::isValidUtf8(deviceId) ? lowercased(deviceId) : deviceId}};
}

Endpoint<NodeCatalogDTO> getNodeCatalog() {
    return {EndpointTable::getNodeCatalog, {}};
}

Endpoint<NodeAreasDTO> getNodeAreas(const std::string& countryCode) {
    return {EndpointTable::getNodeAreas, {.queryItems = {{"country", uppercased(countryCode)}}}};
}

Endpoint<EmptyData> sendEmailBindCode(EmailBindCodeRequestDTO body) {
    return {EndpointTable::sendEmailBindCode, {.body = EndpointBody::of(std::move(body))}};
}

Endpoint<EmptyData> changePassword(ChangePasswordRequestDTO body) {
    return {EndpointTable::changePassword, {.body = EndpointBody::of(std::move(body))}};
}

Endpoint<ConsentStateDTO> recordConsents(ConsentRequestDTO body, OptionalText accountId) {
    return {EndpointTable::recordConsents,
            {.body = EndpointBody::of(std::move(body)), .binding = {.accountId = std::move(accountId)}}};
}

Endpoint<ConsentStateDTO> getConsents(OptionalText accountId) {
    return {EndpointTable::getConsents, {.binding = {.accountId = std::move(accountId)}}};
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

Endpoint<SpeedtestServerListDTO> getSpeedtestServers(OptionalText nodeId, OptionalText routingMode) {
    std::vector<QueryItem> query;
    if (nodeId) query.push_back({"node_id", *nodeId});
    if (routingMode) query.push_back({"routing_mode", *routingMode});
    return {EndpointTable::getSpeedtestServers, {.queryItems = std::move(query)}};
}

Endpoint<OperationsContentPageDTO> getOperationsContent(const std::string& kind, OptionalText after) {
    return {EndpointTable::getOperationsContent, {.pathValue = kind, .queryItems = cursor(after)}};
}

Endpoint<OperationsNoticeReadResultDTO> readOperationsNotice(const std::string& noticeId,
                                                             const std::string& idempotencyKey) {
    return {EndpointTable::readOperationsNotice,
            {.pathValue = noticeId, .body = EndpointBody::of(EmptyData{}), .idempotencyKey = idempotencyKey}};
}

Endpoint<OperationsTicketPageDTO> listOperationsTickets(OptionalText after) {
    return {EndpointTable::listOperationsTickets, {.queryItems = cursor(after)}};
}

Endpoint<OperationsTicketWriteResultDTO> writeOperationsTicket(OperationsTicketWriteRequestDTO body,
                                                               const std::string& idempotencyKey) {
    return {EndpointTable::writeOperationsTicket,
            {.body = EndpointBody::of(std::move(body)), .idempotencyKey = idempotencyKey}};
}

Endpoint<OperationsInviteDTO> getOperationsInvite() {
    return {EndpointTable::getOperationsInvite, {}};
}

Endpoint<OperationsInviteClaimResultDTO> claimOperationsInvite(const std::string& idempotencyKey) {
    return {EndpointTable::claimOperationsInvite,
            {.body = EndpointBody::of(EmptyData{}), .idempotencyKey = idempotencyKey}};
}

Endpoint<OperationsInviteBindResultDTO> bindOperationsInvite(OperationsInviteBindRequestDTO body,
                                                             const std::string& idempotencyKey) {
    return {EndpointTable::bindOperationsInvite,
            {.body = EndpointBody::of(std::move(body)), .idempotencyKey = idempotencyKey}};
}

Endpoint<PromotionsDTO> getPromotions(OptionalText ifNoneMatch) {
    return {EndpointTable::getPromotions, {.ifNoneMatch = std::move(ifNoneMatch)}};
}

Endpoint<PromotionAssetDTO> getPromotionAsset(const std::string& id) {
    return {EndpointTable::getPromotionAsset, {.pathValue = id}};
}

Endpoint<BrowserAssistResultDTO> browserAssist(BrowserAssistRequestDTO body, OptionalText accountId,
                                               std::optional<SessionGeneration> generation) {
    return {EndpointTable::browserAssist,
            {.body = EndpointBody::of(std::move(body)),
             .binding = {.accountId = std::move(accountId), .generation = generation}}};
}

Endpoint<BrowserSearchResultDTO> browserSearch(BrowserSearchRequestDTO body, const std::string& accountId,
                                               std::optional<SessionGeneration> generation) {
    return {EndpointTable::browserSearch,
            {.body = EndpointBody::of(std::move(body)), .binding = {.accountId = accountId, .generation = generation}}};
}

Endpoint<BrowserSuggestResultDTO> browserSuggest(BrowserSuggestRequestDTO body, const std::string& accountId,
                                                 std::optional<SessionGeneration> generation) {
    return {EndpointTable::browserSuggest,
            {.body = EndpointBody::of(std::move(body)), .binding = {.accountId = accountId, .generation = generation}}};
}

Endpoint<ConfigSnapshotDTO> getConfig(OptionalText ifNoneMatch) {
    return {EndpointTable::getConfig, {.ifNoneMatch = std::move(ifNoneMatch)}};
}

Endpoint<EventBatchResultDTO> postEvents(EventBatchDTO body, OptionalText accountId) {
    return {EndpointTable::postEvents,
            {.body = EndpointBody::of(std::move(body)), .binding = {.accountId = std::move(accountId)}}};
}

}  // namespace qiv::APIEndpoints
