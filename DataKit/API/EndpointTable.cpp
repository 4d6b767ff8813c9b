#include "DataKit/API/EndpointTable.h"

namespace qiv::EndpointTable {
namespace {

// A row starts from the standard description and names only how it differs.
struct Row {
    EndpointDescription description;

    constexpr Row(std::string_view operationId, HTTPMethod method, std::string_view path)
        : description(EndpointDescription::standard(operationId, method, path)) {}

    template <class F>
    constexpr Row with(F change) const {
        Row row = *this;
        change(row.description);
        return row;
    }

    constexpr Row auth(EndpointAuth value) const {
        return with([&](auto& d) { d.auth = value; });
    }
    constexpr Row signing(EndpointSigning value) const {
        return with([&](auto& d) { d.signing = value; });
    }
    constexpr Row idempotent() const {
        return with([](auto& d) { d.idempotent = true; });
    }
    constexpr Row expectsNotModified() const {
        return with([](auto& d) { d.expectsNotModified = true; });
    }
    constexpr Row preservesResponseKeys() const {
        return with([](auto& d) { d.preservesResponseKeys = true; });
    }
    constexpr Row silent() const {
        return with([](auto& d) { d.broadcastsSessionEvents = false; });
    }
    constexpr Row noTokenRefresh() const {
        return with([](auto& d) { d.allowsTokenRefresh = false; });
    }
    constexpr Row bindsSessionGeneration() const {
        return with([](auto& d) { d.bindsSessionGeneration = true; });
    }
    constexpr Row timeout(double seconds) const {
        return with([&](auto& d) { d.timeoutInterval = seconds; });
    }

    // The sign-ins: no token, signed by the device, never a reason for a session event or a refresh.
    constexpr Row signIn() const {
        return auth(EndpointAuth::None).signing(EndpointSigning::WhenDeviceActive).silent().noTokenRefresh();
    }
    // Open to anyone: no token, not signed.
    constexpr Row open() const { return auth(EndpointAuth::None).signing(EndpointSigning::None); }
};

constexpr HTTPMethod GET = HTTPMethod::Get;
constexpr HTTPMethod POST = HTTPMethod::Post;
constexpr HTTPMethod PUT = HTTPMethod::Put;
constexpr HTTPMethod DELETE = HTTPMethod::Delete;

}  // namespace

// clang-format off
constexpr EndpointDescription refresh = Row("refresh", POST, "/app/v1/auth/refresh").auth(EndpointAuth::None).noTokenRefresh().description;
constexpr EndpointDescription getChannel = Row("getChannel", GET, "/app/v1/channel").preservesResponseKeys().description;
constexpr EndpointDescription bindChannel = Row("bindChannel", POST, "/app/v1/channel/bind").preservesResponseKeys().description;
constexpr EndpointDescription health = Row("health", GET, "/app/v1/health").open().description;
constexpr EndpointDescription deviceAuth = Row("deviceAuth", POST, "/app/v1/auth/device").signIn().description;
constexpr EndpointDescription login = Row("login", POST, "/app/v1/auth/login").signIn().description;
constexpr EndpointDescription requestPasswordReset = Row("requestPasswordReset", POST, "/app/v1/auth/password-reset/request").open().description;
constexpr EndpointDescription confirmPasswordReset = Row("confirmPasswordReset", POST, "/app/v1/auth/password-reset/confirm").signIn().description;
constexpr EndpointDescription logout = Row("logout", POST, "/app/v1/auth/logout").silent().description;
constexpr EndpointDescription getMe = Row("getMe", GET, "/app/v1/me").description;
constexpr EndpointDescription deleteAccount = Row("deleteAccount", DELETE, "/app/v1/me").description;
constexpr EndpointDescription bindEmail = Row("bindEmail", POST, "/app/v1/me/email").description;
constexpr EndpointDescription listDevices = Row("listDevices", GET, "/app/v1/devices").description;
constexpr EndpointDescription kickDevice = Row("kickDevice", DELETE, "/app/v1/devices/{}").description;
constexpr EndpointDescription getNodeCatalog = Row("getNodeCatalog", GET, "/app/v1/nodes").description;
constexpr EndpointDescription getNodeAreas = Row("getNodeAreas", GET, "/app/v1/nodes/areas").description;
constexpr EndpointDescription sendEmailBindCode = Row("sendEmailBindCode", POST, "/app/v1/me/email/verify-code").description;
constexpr EndpointDescription changePassword = Row("changePassword", POST, "/app/v1/me/password").description;
constexpr EndpointDescription recordConsents = Row("recordConsents", POST, "/app/v1/me/consents").description;
constexpr EndpointDescription getConsents = Row("getConsents", GET, "/app/v1/me/consents").description;
constexpr EndpointDescription pinNode = Row("pinNode", PUT, "/app/v1/me/pinned-node").description;
constexpr EndpointDescription unpinNode = Row("unpinNode", DELETE, "/app/v1/me/pinned-node").description;
constexpr EndpointDescription getTunnelProfile = Row("getTunnelProfile", POST, "/app/v1/tunnel/profile").description;
constexpr EndpointDescription getProbeTargets = Row("getProbeTargets", GET, "/app/v1/tunnel/probe-targets").description;
constexpr EndpointDescription getExitIP = Row("getExitIP", GET, "/app/v1/tunnel/exit-ip").description;
constexpr EndpointDescription getSpeedtestServers = Row("getSpeedtestServers", GET, "/app/v1/speedtest/servers").description;
constexpr EndpointDescription getOperationsContent = Row("getOperationsContent", GET, "/app/v1/operations/content/{}").description;
constexpr EndpointDescription readOperationsNotice = Row("readOperationsNotice", POST, "/app/v1/operations/notices/{}/read").idempotent().description;
constexpr EndpointDescription listOperationsTickets = Row("listOperationsTickets", GET, "/app/v1/operations/tickets").description;
constexpr EndpointDescription writeOperationsTicket = Row("writeOperationsTicket", POST, "/app/v1/operations/tickets").idempotent().description;
constexpr EndpointDescription getOperationsInvite = Row("getOperationsInvite", GET, "/app/v1/operations/invite").description;
constexpr EndpointDescription claimOperationsInvite = Row("claimOperationsInvite", POST, "/app/v1/operations/invite/claim").idempotent().description;
constexpr EndpointDescription bindOperationsInvite = Row("bindOperationsInvite", POST, "/app/v1/operations/invite/bind").idempotent().description;
constexpr EndpointDescription getPromotions = Row("getPromotions", GET, "/app/v1/promotions").expectsNotModified().description;
constexpr EndpointDescription getPromotionAsset = Row("getPromotionAsset", GET, "/app/v1/promotions/assets/{}").description;
constexpr EndpointDescription browserAssist = Row("browserAssist", POST, "/app/v1/browser/assist").bindsSessionGeneration().description;
constexpr EndpointDescription browserSearch = Row("browserSearch", POST, "/app/v1/browser/search").bindsSessionGeneration().timeout(50).description;
constexpr EndpointDescription browserSuggest = Row("browserSuggest", POST, "/app/v1/browser/suggest").bindsSessionGeneration().description;
constexpr EndpointDescription getConfig = Row("getConfig", GET, "/app/v1/config").auth(EndpointAuth::Optional).signing(EndpointSigning::WhenAuthenticated).expectsNotModified().preservesResponseKeys().description;
constexpr EndpointDescription postEvents = Row("postEvents", POST, "/app/v1/events").description;
// clang-format on

}  // namespace qiv::EndpointTable
