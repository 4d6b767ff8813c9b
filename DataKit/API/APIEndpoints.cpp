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
Endpoint<Response> make(EndpointSpec spec) {
    return Endpoint<Response>(std::move(spec));
}

// The fixed prefix followed by one encoded value. A value that cannot be encoded
// is never placed raw: the endpoint is refused instead.
void appendPathValue(EndpointSpec& spec, std::string_view value, std::string_view suffix = {}) {
    if (const auto encoded = EndpointSpec::encodePathSegment(value)) {
        spec.path += *encoded;
        spec.path += suffix;
    } else {
        spec.pathRefused = true;
    }
}

void addCursor(EndpointSpec& spec, const OptionalText& after) {
    if (after && !after->empty()) spec.queryItems.push_back({"after", *after});
}

std::string lowercased(const std::string& text) {
    return QString::fromStdString(text).toLower().toStdString();
}

std::string uppercased(const std::string& text) {
    return QString::fromStdString(text).toUpper().toStdString();
}

}  // namespace

Endpoint<TokenPairDTO> refresh(RefreshRequestDTO body, bool broadcastsSessionEvents, OptionalText sessionFingerprint) {
    EndpointSpec spec = standard("refresh", HTTPMethod::Post, "/app/v1/auth/refresh");
    spec.body = EndpointBody::of(std::move(body));
    spec.auth = EndpointAuth::None;
    spec.broadcastsSessionEvents = broadcastsSessionEvents;
    spec.allowsTokenRefresh = false;
    spec.boundSessionFingerprint = std::move(sessionFingerprint);
    return make<TokenPairDTO>(std::move(spec));
}

Endpoint<ChannelDTO> getChannel() {
    EndpointSpec spec = standard("getChannel", HTTPMethod::Get, "/app/v1/channel");
    spec.preservesResponseKeys = true;
    return make<ChannelDTO>(std::move(spec));
}

Endpoint<ChannelDTO> bindChannel(ChannelBindDTO body, OptionalText accountId) {
    EndpointSpec spec = standard("bindChannel", HTTPMethod::Post, "/app/v1/channel/bind");
    spec.body = EndpointBody::of(std::move(body));
    spec.preservesResponseKeys = true;
    spec.boundAccountId = std::move(accountId);
    return make<ChannelDTO>(std::move(spec));
}

Endpoint<HealthDTO> health() {
    EndpointSpec spec = standard("health", HTTPMethod::Get, "/app/v1/health");
    spec.auth = EndpointAuth::None;
    spec.signing = EndpointSigning::None;
    return make<HealthDTO>(std::move(spec));
}

namespace {
// The sign-ins: no token, signed by the device, and never a reason for a
// session event or a refresh.
EndpointSpec signIn(std::string operationId, std::string path) {
    EndpointSpec spec = standard(std::move(operationId), HTTPMethod::Post, std::move(path));
    spec.auth = EndpointAuth::None;
    spec.signing = EndpointSigning::WhenDeviceActive;
    spec.broadcastsSessionEvents = false;
    spec.allowsTokenRefresh = false;
    return spec;
}
}  // namespace

Endpoint<AuthResultDTO> deviceAuth(DeviceAuthRequestDTO body) {
    EndpointSpec spec = signIn("deviceAuth", "/app/v1/auth/device");
    spec.body = EndpointBody::of(std::move(body));
    return make<AuthResultDTO>(std::move(spec));
}

Endpoint<AuthResultDTO> login(LoginRequestDTO body) {
    EndpointSpec spec = signIn("login", "/app/v1/auth/login");
    spec.body = EndpointBody::of(std::move(body));
    return make<AuthResultDTO>(std::move(spec));
}

Endpoint<EmptyData> requestPasswordReset(PasswordResetRequestDTO body) {
    EndpointSpec spec = standard("requestPasswordReset", HTTPMethod::Post, "/app/v1/auth/password-reset/request");
    spec.body = EndpointBody::of(std::move(body));
    spec.auth = EndpointAuth::None;
    spec.signing = EndpointSigning::None;
    return make<EmptyData>(std::move(spec));
}

Endpoint<AuthResultDTO> confirmPasswordReset(PasswordResetConfirmRequestDTO body) {
    EndpointSpec spec = signIn("confirmPasswordReset", "/app/v1/auth/password-reset/confirm");
    spec.body = EndpointBody::of(std::move(body));
    return make<AuthResultDTO>(std::move(spec));
}

Endpoint<EmptyData> logout() {
    EndpointSpec spec = standard("logout", HTTPMethod::Post, "/app/v1/auth/logout");
    spec.broadcastsSessionEvents = false;
    return make<EmptyData>(std::move(spec));
}

Endpoint<UserProfileDTO> getMe() {
    return make<UserProfileDTO>(standard("getMe", HTTPMethod::Get, "/app/v1/me"));
}

Endpoint<EmptyData> deleteAccount() {
    EndpointSpec spec = standard("deleteAccount", HTTPMethod::Delete, "/app/v1/me");
    spec.body = EndpointBody::of(DeleteAccountRequestDTO{true});
    return make<EmptyData>(std::move(spec));
}

Endpoint<UserProfileDTO> bindEmail(BindEmailRequestDTO body) {
    EndpointSpec spec = standard("bindEmail", HTTPMethod::Post, "/app/v1/me/email");
    spec.body = EndpointBody::of(std::move(body));
    return make<UserProfileDTO>(std::move(spec));
}

Endpoint<DeviceListDTO> listDevices() {
    return make<DeviceListDTO>(standard("listDevices", HTTPMethod::Get, "/app/v1/devices"));
}

Endpoint<EmptyData> kickDevice(const std::string& deviceId) {
    EndpointSpec spec = standard("kickDevice", HTTPMethod::Delete, "/app/v1/devices/");
    // Checked before lower-casing, which would turn bad bytes into valid replacement characters.
    appendPathValue(spec, unicode::isValidUtf8(deviceId) ? lowercased(deviceId) : deviceId);
    return make<EmptyData>(std::move(spec));
}

Endpoint<NodeCatalogDTO> getNodeCatalog() {
    return make<NodeCatalogDTO>(standard("getNodeCatalog", HTTPMethod::Get, "/app/v1/nodes"));
}

Endpoint<NodeAreasDTO> getNodeAreas(const std::string& countryCode) {
    EndpointSpec spec = standard("getNodeAreas", HTTPMethod::Get, "/app/v1/nodes/areas");
    spec.queryItems.push_back({"country", uppercased(countryCode)});
    return make<NodeAreasDTO>(std::move(spec));
}

Endpoint<EmptyData> sendEmailBindCode(EmailBindCodeRequestDTO body) {
    EndpointSpec spec = standard("sendEmailBindCode", HTTPMethod::Post, "/app/v1/me/email/verify-code");
    spec.body = EndpointBody::of(std::move(body));
    return make<EmptyData>(std::move(spec));
}

Endpoint<EmptyData> changePassword(ChangePasswordRequestDTO body) {
    EndpointSpec spec = standard("changePassword", HTTPMethod::Post, "/app/v1/me/password");
    spec.body = EndpointBody::of(std::move(body));
    return make<EmptyData>(std::move(spec));
}

Endpoint<ConsentStateDTO> recordConsents(ConsentRequestDTO body, OptionalText accountId) {
    EndpointSpec spec = standard("recordConsents", HTTPMethod::Post, "/app/v1/me/consents");
    spec.body = EndpointBody::of(std::move(body));
    spec.boundAccountId = std::move(accountId);
    return make<ConsentStateDTO>(std::move(spec));
}

Endpoint<ConsentStateDTO> getConsents(OptionalText accountId) {
    EndpointSpec spec = standard("getConsents", HTTPMethod::Get, "/app/v1/me/consents");
    spec.boundAccountId = std::move(accountId);
    return make<ConsentStateDTO>(std::move(spec));
}

Endpoint<PinNodeResultDTO> pinNode(PinNodeRequestDTO body) {
    EndpointSpec spec = standard("pinNode", HTTPMethod::Put, "/app/v1/me/pinned-node");
    spec.body = EndpointBody::of(std::move(body));
    return make<PinNodeResultDTO>(std::move(spec));
}

Endpoint<EmptyData> unpinNode() {
    return make<EmptyData>(standard("unpinNode", HTTPMethod::Delete, "/app/v1/me/pinned-node"));
}

Endpoint<TunnelProfileDTO> getTunnelProfile(TunnelProfileRequestDTO body, OptionalText accountId) {
    EndpointSpec spec = standard("getTunnelProfile", HTTPMethod::Post, "/app/v1/tunnel/profile");
    spec.body = EndpointBody::of(std::move(body));
    spec.boundAccountId = std::move(accountId);
    return make<TunnelProfileDTO>(std::move(spec));
}

Endpoint<ProbeTargetsDTO> getProbeTargets() {
    return make<ProbeTargetsDTO>(standard("getProbeTargets", HTTPMethod::Get, "/app/v1/tunnel/probe-targets"));
}

Endpoint<ExitIPDTO> getExitIP(OptionalText host) {
    EndpointSpec spec = standard("getExitIP", HTTPMethod::Get, "/app/v1/tunnel/exit-ip");
    spec.hostOverride = std::move(host);
    return make<ExitIPDTO>(std::move(spec));
}

Endpoint<SpeedtestServerListDTO> getSpeedtestServers(OptionalText nodeId, OptionalText routingMode) {
    EndpointSpec spec = standard("getSpeedtestServers", HTTPMethod::Get, "/app/v1/speedtest/servers");
    if (nodeId) spec.queryItems.push_back({"node_id", *nodeId});
    if (routingMode) spec.queryItems.push_back({"routing_mode", *routingMode});
    return make<SpeedtestServerListDTO>(std::move(spec));
}

Endpoint<OperationsContentPageDTO> getOperationsContent(const std::string& kind, OptionalText after) {
    EndpointSpec spec = standard("getOperationsContent", HTTPMethod::Get, "/app/v1/operations/content/");
    appendPathValue(spec, kind);
    addCursor(spec, after);
    return make<OperationsContentPageDTO>(std::move(spec));
}

Endpoint<OperationsNoticeReadResultDTO> readOperationsNotice(const std::string& noticeId,
                                                             const std::string& idempotencyKey) {
    EndpointSpec spec = standard("readOperationsNotice", HTTPMethod::Post, "/app/v1/operations/notices/");
    appendPathValue(spec, noticeId, "/read");
    spec.body = EndpointBody::of(EmptyData{});
    spec.idempotencyKey = idempotencyKey;
    return make<OperationsNoticeReadResultDTO>(std::move(spec));
}

Endpoint<OperationsTicketPageDTO> listOperationsTickets(OptionalText after) {
    EndpointSpec spec = standard("listOperationsTickets", HTTPMethod::Get, "/app/v1/operations/tickets");
    addCursor(spec, after);
    return make<OperationsTicketPageDTO>(std::move(spec));
}

Endpoint<OperationsTicketWriteResultDTO> writeOperationsTicket(OperationsTicketWriteRequestDTO body,
                                                               const std::string& idempotencyKey) {
    EndpointSpec spec = standard("writeOperationsTicket", HTTPMethod::Post, "/app/v1/operations/tickets");
    spec.body = EndpointBody::of(std::move(body));
    spec.idempotencyKey = idempotencyKey;
    return make<OperationsTicketWriteResultDTO>(std::move(spec));
}

Endpoint<OperationsInviteDTO> getOperationsInvite() {
    return make<OperationsInviteDTO>(standard("getOperationsInvite", HTTPMethod::Get, "/app/v1/operations/invite"));
}

Endpoint<OperationsInviteClaimResultDTO> claimOperationsInvite(const std::string& idempotencyKey) {
    EndpointSpec spec = standard("claimOperationsInvite", HTTPMethod::Post, "/app/v1/operations/invite/claim");
    spec.body = EndpointBody::of(EmptyData{});
    spec.idempotencyKey = idempotencyKey;
    return make<OperationsInviteClaimResultDTO>(std::move(spec));
}

Endpoint<OperationsInviteBindResultDTO> bindOperationsInvite(OperationsInviteBindRequestDTO body,
                                                             const std::string& idempotencyKey) {
    EndpointSpec spec = standard("bindOperationsInvite", HTTPMethod::Post, "/app/v1/operations/invite/bind");
    spec.body = EndpointBody::of(std::move(body));
    spec.idempotencyKey = idempotencyKey;
    return make<OperationsInviteBindResultDTO>(std::move(spec));
}

Endpoint<PromotionsDTO> getPromotions(OptionalText ifNoneMatch) {
    EndpointSpec spec = standard("getPromotions", HTTPMethod::Get, "/app/v1/promotions");
    spec.expectsNotModified = true;
    spec.ifNoneMatch = std::move(ifNoneMatch);
    return make<PromotionsDTO>(std::move(spec));
}

Endpoint<PromotionAssetDTO> getPromotionAsset(const std::string& id) {
    EndpointSpec spec = standard("getPromotionAsset", HTTPMethod::Get, "/app/v1/promotions/assets/");
    appendPathValue(spec, id);
    return make<PromotionAssetDTO>(std::move(spec));
}

namespace {
// The browser services: bound to the account and to the session generation they were asked under.
EndpointSpec browserService(std::string operationId, std::string path, OptionalText accountId,
                            std::optional<std::uint64_t> authenticationGeneration) {
    EndpointSpec spec = standard(std::move(operationId), HTTPMethod::Post, std::move(path));
    spec.boundAccountId = std::move(accountId);
    spec.bindsAuthenticationGeneration = true;
    spec.boundAuthenticationGeneration = authenticationGeneration;
    return spec;
}
}  // namespace

Endpoint<BrowserAssistResultDTO> browserAssist(BrowserAssistRequestDTO body, OptionalText accountId,
                                               std::optional<std::uint64_t> authenticationGeneration) {
    EndpointSpec spec =
        browserService("browserAssist", "/app/v1/browser/assist", std::move(accountId), authenticationGeneration);
    spec.body = EndpointBody::of(std::move(body));
    return make<BrowserAssistResultDTO>(std::move(spec));
}

Endpoint<BrowserSearchResultDTO> browserSearch(BrowserSearchRequestDTO body, const std::string& accountId,
                                               std::optional<std::uint64_t> authenticationGeneration) {
    EndpointSpec spec = browserService("browserSearch", "/app/v1/browser/search", accountId, authenticationGeneration);
    spec.body = EndpointBody::of(std::move(body));
    spec.timeoutInterval = 50;
    return make<BrowserSearchResultDTO>(std::move(spec));
}

Endpoint<BrowserSuggestResultDTO> browserSuggest(BrowserSuggestRequestDTO body, const std::string& accountId,
                                                 std::optional<std::uint64_t> authenticationGeneration) {
    EndpointSpec spec =
        browserService("browserSuggest", "/app/v1/browser/suggest", accountId, authenticationGeneration);
    spec.body = EndpointBody::of(std::move(body));
    return make<BrowserSuggestResultDTO>(std::move(spec));
}

Endpoint<ConfigSnapshotDTO> getConfig(OptionalText ifNoneMatch) {
    EndpointSpec spec = standard("getConfig", HTTPMethod::Get, "/app/v1/config");
    spec.auth = EndpointAuth::Optional;
    spec.signing = EndpointSigning::WhenAuthenticated;
    spec.expectsNotModified = true;
    spec.ifNoneMatch = std::move(ifNoneMatch);
    spec.preservesResponseKeys = true;
    return make<ConfigSnapshotDTO>(std::move(spec));
}

Endpoint<EventBatchResultDTO> postEvents(EventBatchDTO body, OptionalText accountId) {
    EndpointSpec spec = standard("postEvents", HTTPMethod::Post, "/app/v1/events");
    spec.body = EndpointBody::of(std::move(body));
    spec.boundAccountId = std::move(accountId);
    return make<EventBatchResultDTO>(std::move(spec));
}

}  // namespace qiv::APIEndpoints
