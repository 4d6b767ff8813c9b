#include "DataKit/API/APIEndpoints.h"

#include "CoreKit/Unicode.h"

#include <QtCore/QString>

namespace qiv::APIEndpoints {
namespace {

// The defaults every operation starts from: the base address, the access token
// required, always signed, snake-case reply keys, session events broadcast, a
// token refresh allowed.
EndpointSpec standard(std::string operationId, HTTPMethod method, std::string path) {
    return EndpointSpec{
        .operationId = std::move(operationId),
        .method = method,
        .path = std::move(path),
        .hostOverride = std::nullopt,
        .queryItems = {},
        .body = std::nullopt,
        .auth = EndpointAuth::Required,
        .signing = EndpointSigning::Always,
        .idempotencyKey = std::nullopt,
        .expectsNotModified = false,
        .ifNoneMatch = std::nullopt,
        .preservesResponseKeys = false,
        .broadcastsSessionEvents = true,
        .allowsTokenRefresh = true,
        .boundSessionFingerprint = std::nullopt,
        .boundAccountId = std::nullopt,
        .timeoutInterval = std::nullopt,
        .bindsAuthenticationGeneration = false,
        .boundAuthenticationGeneration = std::nullopt,
        .pathRefused = false,
    };
}

template <class Response>
Endpoint<Response> make(EndpointSpec endpointSpec) {
    return Endpoint<Response>(std::move(endpointSpec));
}

// The fixed prefix followed by one encoded value. A value that cannot be encoded
// is never placed raw: the endpoint is refused instead.
void appendPathValue(EndpointSpec& endpointSpec, std::string_view value, std::string_view suffix = {}) {
    if (const auto encoded = EndpointSpec::encodePathSegment(value)) {
        endpointSpec.path += *encoded;
        endpointSpec.path += suffix;
    } else {
        endpointSpec.pathRefused = true;
    }
}

void addCursor(EndpointSpec& endpointSpec, const OptionalText& after) {
    if (after && !after->empty()) endpointSpec.queryItems.push_back({"after", *after});
}

std::string lowercased(const std::string& text) {
    return QString::fromStdString(text).toLower().toStdString();
}

std::string uppercased(const std::string& text) {
    return QString::fromStdString(text).toUpper().toStdString();
}

}  // namespace

Endpoint<TokenPairDTO> refresh(RefreshRequestDTO body, bool broadcastsSessionEvents, OptionalText sessionFingerprint) {
    EndpointSpec endpointSpec = standard("refresh", HTTPMethod::Post, "/app/v1/auth/refresh");
    endpointSpec.body = EndpointBody::of(std::move(body));
    endpointSpec.auth = EndpointAuth::None;
    endpointSpec.broadcastsSessionEvents = broadcastsSessionEvents;
    endpointSpec.allowsTokenRefresh = false;
    endpointSpec.boundSessionFingerprint = std::move(sessionFingerprint);
    return make<TokenPairDTO>(std::move(endpointSpec));
}

Endpoint<ChannelDTO> getChannel() {
    EndpointSpec endpointSpec = standard("getChannel", HTTPMethod::Get, "/app/v1/channel");
    endpointSpec.preservesResponseKeys = true;
    return make<ChannelDTO>(std::move(endpointSpec));
}

Endpoint<ChannelDTO> bindChannel(ChannelBindDTO body, OptionalText accountId) {
    EndpointSpec endpointSpec = standard("bindChannel", HTTPMethod::Post, "/app/v1/channel/bind");
    endpointSpec.body = EndpointBody::of(std::move(body));
    endpointSpec.preservesResponseKeys = true;
    endpointSpec.boundAccountId = std::move(accountId);
    return make<ChannelDTO>(std::move(endpointSpec));
}

Endpoint<HealthDTO> health() {
    EndpointSpec endpointSpec = standard("health", HTTPMethod::Get, "/app/v1/health");
    endpointSpec.auth = EndpointAuth::None;
    endpointSpec.signing = EndpointSigning::None;
    return make<HealthDTO>(std::move(endpointSpec));
}

namespace {
// The sign-ins: no token, signed by the device, and never a reason for a
// session event or a refresh.
EndpointSpec signIn(std::string operationId, std::string path) {
    EndpointSpec endpointSpec = standard(std::move(operationId), HTTPMethod::Post, std::move(path));
    endpointSpec.auth = EndpointAuth::None;
    endpointSpec.signing = EndpointSigning::WhenDeviceActive;
    endpointSpec.broadcastsSessionEvents = false;
    endpointSpec.allowsTokenRefresh = false;
    return endpointSpec;
}
}  // namespace

Endpoint<AuthResultDTO> deviceAuth(DeviceAuthRequestDTO body) {
    EndpointSpec endpointSpec = signIn("deviceAuth", "/app/v1/auth/device");
    endpointSpec.body = EndpointBody::of(std::move(body));
    return make<AuthResultDTO>(std::move(endpointSpec));
}

Endpoint<AuthResultDTO> login(LoginRequestDTO body) {
    EndpointSpec endpointSpec = signIn("login", "/app/v1/auth/login");
    endpointSpec.body = EndpointBody::of(std::move(body));
    return make<AuthResultDTO>(std::move(endpointSpec));
}

Endpoint<EmptyData> requestPasswordReset(PasswordResetRequestDTO body) {
    EndpointSpec endpointSpec =
        standard("requestPasswordReset", HTTPMethod::Post, "/app/v1/auth/password-reset/request");
    endpointSpec.body = EndpointBody::of(std::move(body));
    endpointSpec.auth = EndpointAuth::None;
    endpointSpec.signing = EndpointSigning::None;
    return make<EmptyData>(std::move(endpointSpec));
}

Endpoint<AuthResultDTO> confirmPasswordReset(PasswordResetConfirmRequestDTO body) {
    EndpointSpec endpointSpec = signIn("confirmPasswordReset", "/app/v1/auth/password-reset/confirm");
    endpointSpec.body = EndpointBody::of(std::move(body));
    return make<AuthResultDTO>(std::move(endpointSpec));
}

Endpoint<EmptyData> logout() {
    EndpointSpec endpointSpec = standard("logout", HTTPMethod::Post, "/app/v1/auth/logout");
    endpointSpec.broadcastsSessionEvents = false;
    return make<EmptyData>(std::move(endpointSpec));
}

Endpoint<UserProfileDTO> getMe() {
    return make<UserProfileDTO>(standard("getMe", HTTPMethod::Get, "/app/v1/me"));
}

Endpoint<EmptyData> deleteAccount() {
    EndpointSpec endpointSpec = standard("deleteAccount", HTTPMethod::Delete, "/app/v1/me");
    endpointSpec.body = EndpointBody::of(DeleteAccountRequestDTO{true});
    return make<EmptyData>(std::move(endpointSpec));
}

Endpoint<UserProfileDTO> bindEmail(BindEmailRequestDTO body) {
    EndpointSpec endpointSpec = standard("bindEmail", HTTPMethod::Post, "/app/v1/me/email");
    endpointSpec.body = EndpointBody::of(std::move(body));
    return make<UserProfileDTO>(std::move(endpointSpec));
}

Endpoint<DeviceListDTO> listDevices() {
    return make<DeviceListDTO>(standard("listDevices", HTTPMethod::Get, "/app/v1/devices"));
}

Endpoint<EmptyData> kickDevice(const std::string& deviceId) {
    EndpointSpec endpointSpec = standard("kickDevice", HTTPMethod::Delete, "/app/v1/devices/");
    // Checked before lower-casing, which would turn bad bytes into valid replacement characters.
    appendPathValue(endpointSpec, unicode::isValidUtf8(deviceId) ? lowercased(deviceId) : deviceId);
    return make<EmptyData>(std::move(endpointSpec));
}

Endpoint<NodeCatalogDTO> getNodeCatalog() {
    return make<NodeCatalogDTO>(standard("getNodeCatalog", HTTPMethod::Get, "/app/v1/nodes"));
}

Endpoint<NodeAreasDTO> getNodeAreas(const std::string& countryCode) {
    EndpointSpec endpointSpec = standard("getNodeAreas", HTTPMethod::Get, "/app/v1/nodes/areas");
    endpointSpec.queryItems.push_back({"country", uppercased(countryCode)});
    return make<NodeAreasDTO>(std::move(endpointSpec));
}

Endpoint<EmptyData> sendEmailBindCode(EmailBindCodeRequestDTO body) {
    EndpointSpec endpointSpec = standard("sendEmailBindCode", HTTPMethod::Post, "/app/v1/me/email/verify-code");
    endpointSpec.body = EndpointBody::of(std::move(body));
    return make<EmptyData>(std::move(endpointSpec));
}

Endpoint<EmptyData> changePassword(ChangePasswordRequestDTO body) {
    EndpointSpec endpointSpec = standard("changePassword", HTTPMethod::Post, "/app/v1/me/password");
    endpointSpec.body = EndpointBody::of(std::move(body));
    return make<EmptyData>(std::move(endpointSpec));
}

Endpoint<ConsentStateDTO> recordConsents(ConsentRequestDTO body, OptionalText accountId) {
    EndpointSpec endpointSpec = standard("recordConsents", HTTPMethod::Post, "/app/v1/me/consents");
    endpointSpec.body = EndpointBody::of(std::move(body));
    endpointSpec.boundAccountId = std::move(accountId);
    return make<ConsentStateDTO>(std::move(endpointSpec));
}

Endpoint<ConsentStateDTO> getConsents(OptionalText accountId) {
    EndpointSpec endpointSpec = standard("getConsents", HTTPMethod::Get, "/app/v1/me/consents");
    endpointSpec.boundAccountId = std::move(accountId);
    return make<ConsentStateDTO>(std::move(endpointSpec));
}

Endpoint<PinNodeResultDTO> pinNode(PinNodeRequestDTO body) {
    EndpointSpec endpointSpec = standard("pinNode", HTTPMethod::Put, "/app/v1/me/pinned-node");
    endpointSpec.body = EndpointBody::of(std::move(body));
    return make<PinNodeResultDTO>(std::move(endpointSpec));
}

Endpoint<EmptyData> unpinNode() {
    return make<EmptyData>(standard("unpinNode", HTTPMethod::Delete, "/app/v1/me/pinned-node"));
}

Endpoint<TunnelProfileDTO> getTunnelProfile(TunnelProfileRequestDTO body, OptionalText accountId) {
    EndpointSpec endpointSpec = standard("getTunnelProfile", HTTPMethod::Post, "/app/v1/tunnel/profile");
    endpointSpec.body = EndpointBody::of(std::move(body));
    endpointSpec.boundAccountId = std::move(accountId);
    return make<TunnelProfileDTO>(std::move(endpointSpec));
}

Endpoint<ProbeTargetsDTO> getProbeTargets() {
    return make<ProbeTargetsDTO>(standard("getProbeTargets", HTTPMethod::Get, "/app/v1/tunnel/probe-targets"));
}

Endpoint<ExitIPDTO> getExitIP(OptionalText host) {
    EndpointSpec endpointSpec = standard("getExitIP", HTTPMethod::Get, "/app/v1/tunnel/exit-ip");
    endpointSpec.hostOverride = std::move(host);
    return make<ExitIPDTO>(std::move(endpointSpec));
}

Endpoint<SpeedtestServerListDTO> getSpeedtestServers(OptionalText nodeId, OptionalText routingMode) {
    EndpointSpec endpointSpec = standard("getSpeedtestServers", HTTPMethod::Get, "/app/v1/speedtest/servers");
    if (nodeId) endpointSpec.queryItems.push_back({"node_id", *nodeId});
    if (routingMode) endpointSpec.queryItems.push_back({"routing_mode", *routingMode});
    return make<SpeedtestServerListDTO>(std::move(endpointSpec));
}

Endpoint<OperationsContentPageDTO> getOperationsContent(const std::string& kind, OptionalText after) {
    EndpointSpec endpointSpec = standard("getOperationsContent", HTTPMethod::Get, "/app/v1/operations/content/");
    appendPathValue(endpointSpec, kind);
    addCursor(endpointSpec, after);
    return make<OperationsContentPageDTO>(std::move(endpointSpec));
}

Endpoint<OperationsNoticeReadResultDTO> readOperationsNotice(const std::string& noticeId,
                                                             const std::string& idempotencyKey) {
    EndpointSpec endpointSpec = standard("readOperationsNotice", HTTPMethod::Post, "/app/v1/operations/notices/");
    appendPathValue(endpointSpec, noticeId, "/read");
    endpointSpec.body = EndpointBody::of(EmptyData{});
    endpointSpec.idempotencyKey = idempotencyKey;
    return make<OperationsNoticeReadResultDTO>(std::move(endpointSpec));
}

Endpoint<OperationsTicketPageDTO> listOperationsTickets(OptionalText after) {
    EndpointSpec endpointSpec = standard("listOperationsTickets", HTTPMethod::Get, "/app/v1/operations/tickets");
    addCursor(endpointSpec, after);
    return make<OperationsTicketPageDTO>(std::move(endpointSpec));
}

Endpoint<OperationsTicketWriteResultDTO> writeOperationsTicket(OperationsTicketWriteRequestDTO body,
                                                               const std::string& idempotencyKey) {
    EndpointSpec endpointSpec = standard("writeOperationsTicket", HTTPMethod::Post, "/app/v1/operations/tickets");
    endpointSpec.body = EndpointBody::of(std::move(body));
    endpointSpec.idempotencyKey = idempotencyKey;
    return make<OperationsTicketWriteResultDTO>(std::move(endpointSpec));
}

Endpoint<OperationsInviteDTO> getOperationsInvite() {
    return make<OperationsInviteDTO>(standard("getOperationsInvite", HTTPMethod::Get, "/app/v1/operations/invite"));
}

Endpoint<OperationsInviteClaimResultDTO> claimOperationsInvite(const std::string& idempotencyKey) {
    EndpointSpec endpointSpec = standard("claimOperationsInvite", HTTPMethod::Post, "/app/v1/operations/invite/claim");
    endpointSpec.body = EndpointBody::of(EmptyData{});
    endpointSpec.idempotencyKey = idempotencyKey;
    return make<OperationsInviteClaimResultDTO>(std::move(endpointSpec));
}

Endpoint<OperationsInviteBindResultDTO> bindOperationsInvite(OperationsInviteBindRequestDTO body,
                                                             const std::string& idempotencyKey) {
    EndpointSpec endpointSpec = standard("bindOperationsInvite", HTTPMethod::Post, "/app/v1/operations/invite/bind");
    endpointSpec.body = EndpointBody::of(std::move(body));
    endpointSpec.idempotencyKey = idempotencyKey;
    return make<OperationsInviteBindResultDTO>(std::move(endpointSpec));
}

Endpoint<PromotionsDTO> getPromotions(OptionalText ifNoneMatch) {
    EndpointSpec endpointSpec = standard("getPromotions", HTTPMethod::Get, "/app/v1/promotions");
    endpointSpec.expectsNotModified = true;
    endpointSpec.ifNoneMatch = std::move(ifNoneMatch);
    return make<PromotionsDTO>(std::move(endpointSpec));
}

Endpoint<PromotionAssetDTO> getPromotionAsset(const std::string& id) {
    EndpointSpec endpointSpec = standard("getPromotionAsset", HTTPMethod::Get, "/app/v1/promotions/assets/");
    appendPathValue(endpointSpec, id);
    return make<PromotionAssetDTO>(std::move(endpointSpec));
}

namespace {
// The browser services: bound to the account and to the session generation they were asked under.
EndpointSpec browserService(std::string operationId, std::string path, OptionalText accountId,
                            std::optional<std::uint64_t> authenticationGeneration) {
    EndpointSpec endpointSpec = standard(std::move(operationId), HTTPMethod::Post, std::move(path));
    endpointSpec.boundAccountId = std::move(accountId);
    endpointSpec.bindsAuthenticationGeneration = true;
    endpointSpec.boundAuthenticationGeneration = authenticationGeneration;
    return endpointSpec;
}
}  // namespace

Endpoint<BrowserAssistResultDTO> browserAssist(BrowserAssistRequestDTO body, OptionalText accountId,
                                               std::optional<std::uint64_t> authenticationGeneration) {
    EndpointSpec endpointSpec =
        browserService("browserAssist", "/app/v1/browser/assist", std::move(accountId), authenticationGeneration);
    endpointSpec.body = EndpointBody::of(std::move(body));
    return make<BrowserAssistResultDTO>(std::move(endpointSpec));
}

Endpoint<BrowserSearchResultDTO> browserSearch(BrowserSearchRequestDTO body, const std::string& accountId,
                                               std::optional<std::uint64_t> authenticationGeneration) {
    EndpointSpec endpointSpec =
        browserService("browserSearch", "/app/v1/browser/search", accountId, authenticationGeneration);
    endpointSpec.body = EndpointBody::of(std::move(body));
    endpointSpec.timeoutInterval = 50;
    return make<BrowserSearchResultDTO>(std::move(endpointSpec));
}

Endpoint<BrowserSuggestResultDTO> browserSuggest(BrowserSuggestRequestDTO body, const std::string& accountId,
                                                 std::optional<std::uint64_t> authenticationGeneration) {
    EndpointSpec endpointSpec =
        browserService("browserSuggest", "/app/v1/browser/suggest", accountId, authenticationGeneration);
    endpointSpec.body = EndpointBody::of(std::move(body));
    return make<BrowserSuggestResultDTO>(std::move(endpointSpec));
}

Endpoint<ConfigSnapshotDTO> getConfig(OptionalText ifNoneMatch) {
    EndpointSpec endpointSpec = standard("getConfig", HTTPMethod::Get, "/app/v1/config");
    endpointSpec.auth = EndpointAuth::Optional;
    endpointSpec.signing = EndpointSigning::WhenAuthenticated;
    endpointSpec.expectsNotModified = true;
    endpointSpec.ifNoneMatch = std::move(ifNoneMatch);
    endpointSpec.preservesResponseKeys = true;
    return make<ConfigSnapshotDTO>(std::move(endpointSpec));
}

Endpoint<EventBatchResultDTO> postEvents(EventBatchDTO body, OptionalText accountId) {
    EndpointSpec endpointSpec = standard("postEvents", HTTPMethod::Post, "/app/v1/events");
    endpointSpec.body = EndpointBody::of(std::move(body));
    endpointSpec.boundAccountId = std::move(accountId);
    return make<EventBatchResultDTO>(std::move(endpointSpec));
}

}  // namespace qiv::APIEndpoints
