#include "DataKit/API/EndpointTable.h"

namespace qiv::EndpointTable {
namespace {

// A row starts from the standard description and names only how it differs.
struct EndpointTableRow {
    EndpointDescription description;

    constexpr EndpointTableRow(std::string_view operationId, HTTPMethod method, std::string_view path)
        : description(EndpointDescription::standard(operationId, method, path)) {}

    template <class F>
    constexpr EndpointTableRow with(F change) const {
        EndpointTableRow row = *this;
        change(row.description);
        return row;
    }

    constexpr EndpointTableRow auth(EndpointAuth value) const {
        return with([&](auto& d) { d.auth = value; });
    }
    constexpr EndpointTableRow signing(EndpointSigning value) const {
        return with([&](auto& d) { d.signing = value; });
    }
    constexpr EndpointTableRow idempotent() const {
        return with([](auto& d) { d.idempotent = true; });
    }
    constexpr EndpointTableRow expectsNotModified() const {
        return with([](auto& d) { d.expectsNotModified = true; });
    }
    constexpr EndpointTableRow preservesResponseKeys() const {
        return with([](auto& d) { d.preservesResponseKeys = true; });
    }
    constexpr EndpointTableRow silent() const {
        return with([](auto& d) { d.broadcastsSessionEvents = false; });
    }
    constexpr EndpointTableRow noTokenRefresh() const {
        return with([](auto& d) { d.allowsTokenRefresh = false; });
    }
    constexpr EndpointTableRow bindsSessionGeneration() const {
        return with([](auto& d) { d.bindsSessionGeneration = true; });
    }
    constexpr EndpointTableRow timeout(double seconds) const {
        return with([&](auto& d) { d.timeoutInterval = seconds; });
    }

    // The sign-ins: no token, signed by the device, never a reason for a session event or a refresh.
    constexpr EndpointTableRow signIn() const {
        return auth(EndpointAuth::None).signing(EndpointSigning::WhenDeviceActive).silent().noTokenRefresh();
    }
    // Open to anyone: no token, not signed.
    constexpr EndpointTableRow open() const { return auth(EndpointAuth::None).signing(EndpointSigning::None); }
};

constexpr HTTPMethod GET = HTTPMethod::Get;
constexpr HTTPMethod POST = HTTPMethod::Post;
constexpr HTTPMethod PUT = HTTPMethod::Put;
constexpr HTTPMethod DELETE = HTTPMethod::Delete;

}  // namespace

// clang-format off
constexpr EndpointDescription refresh = EndpointTableRow("refresh", POST, "/app/v1/auth/refresh").auth(EndpointAuth::None).noTokenRefresh().description;
constexpr EndpointDescription getChannel = EndpointTableRow("getChannel", GET, "/app/v1/channel").preservesResponseKeys().description;
constexpr EndpointDescription bindChannel = EndpointTableRow("bindChannel", POST, "/app/v1/channel/bind").preservesResponseKeys().description;
constexpr EndpointDescription health = EndpointTableRow("health", GET, "/app/v1/health").open().description;
constexpr EndpointDescription deviceAuth = EndpointTableRow("deviceAuth", POST, "/app/v1/auth/device").signIn().description;
constexpr EndpointDescription login = EndpointTableRow("login", POST, "/app/v1/auth/login").signIn().description;
constexpr EndpointDescription requestPasswordReset = EndpointTableRow("requestPasswordReset", POST, "/app/v1/auth/password-reset/request").open().description;
constexpr EndpointDescription confirmPasswordReset = EndpointTableRow("confirmPasswordReset", POST, "/app/v1/auth/password-reset/confirm").signIn().description;
constexpr EndpointDescription logout = EndpointTableRow("logout", POST, "/app/v1/auth/logout").silent().description;
constexpr EndpointDescription getMe = EndpointTableRow("getMe", GET, "/app/v1/me").description;
constexpr EndpointDescription deleteAccount = EndpointTableRow("deleteAccount", DELETE, "/app/v1/me").description;
constexpr EndpointDescription bindEmail = EndpointTableRow("bindEmail", POST, "/app/v1/me/email").description;
constexpr EndpointDescription listDevices = EndpointTableRow("listDevices", GET, "/app/v1/devices").description;
constexpr EndpointDescription kickDevice = EndpointTableRow("kickDevice", DELETE, "/app/v1/devices/{}").description;
constexpr EndpointDescription getNodeCatalog = EndpointTableRow("getNodeCatalog", GET, "/app/v1/nodes").description;
constexpr EndpointDescription getNodeAreas = EndpointTableRow("getNodeAreas", GET, "/app/v1/nodes/areas").description;
constexpr EndpointDescription sendEmailBindCode = EndpointTableRow("sendEmailBindCode", POST, "/app/v1/me/email/verify-code").description;
constexpr EndpointDescription changePassword = EndpointTableRow("changePassword", POST, "/app/v1/me/password").description;
constexpr EndpointDescription recordConsents = EndpointTableRow("recordConsents", POST, "/app/v1/me/consents").description;
constexpr EndpointDescription getConsents = EndpointTableRow("getConsents", GET, "/app/v1/me/consents").description;
constexpr EndpointDescription pinNode = EndpointTableRow("pinNode", PUT, "/app/v1/me/pinned-node").description;
constexpr EndpointDescription unpinNode = EndpointTableRow("unpinNode", DELETE, "/app/v1/me/pinned-node").description;
constexpr EndpointDescription getTunnelProfile = EndpointTableRow("getTunnelProfile", POST, "/app/v1/tunnel/profile").description;
constexpr EndpointDescription getProbeTargets = EndpointTableRow("getProbeTargets", GET, "/app/v1/tunnel/probe-targets").description;
constexpr EndpointDescription getExitIP = EndpointTableRow("getExitIP", GET, "/app/v1/tunnel/exit-ip").description;
constexpr EndpointDescription getSpeedtestServers = EndpointTableRow("getSpeedtestServers", GET, "/app/v1/speedtest/servers").description;
constexpr EndpointDescription getOperationsContent = EndpointTableRow("getOperationsContent", GET, "/app/v1/operations/content/{}").description;
constexpr EndpointDescription readOperationsNotice = EndpointTableRow("readOperationsNotice", POST, "/app/v1/operations/notices/{}/read").idempotent().description;
constexpr EndpointDescription listOperationsTickets = EndpointTableRow("listOperationsTickets", GET, "/app/v1/operations/tickets").description;
constexpr EndpointDescription writeOperationsTicket = EndpointTableRow("writeOperationsTicket", POST, "/app/v1/operations/tickets").idempotent().description;
constexpr EndpointDescription getOperationsInvite = EndpointTableRow("getOperationsInvite", GET, "/app/v1/operations/invite").description;
constexpr EndpointDescription claimOperationsInvite = EndpointTableRow("claimOperationsInvite", POST, "/app/v1/operations/invite/claim").idempotent().description;
constexpr EndpointDescription bindOperationsInvite = EndpointTableRow("bindOperationsInvite", POST, "/app/v1/operations/invite/bind").idempotent().description;
constexpr EndpointDescription getPromotions = EndpointTableRow("getPromotions", GET, "/app/v1/promotions").expectsNotModified().description;
constexpr EndpointDescription getPromotionAsset = EndpointTableRow("getPromotionAsset", GET, "/app/v1/promotions/assets/{}").description;
constexpr EndpointDescription browserAssist = EndpointTableRow("browserAssist", POST, "/app/v1/browser/assist").bindsSessionGeneration().description;
constexpr EndpointDescription browserSearch = EndpointTableRow("browserSearch", POST, "/app/v1/browser/search").bindsSessionGeneration().timeout(50).description;
constexpr EndpointDescription browserSuggest = EndpointTableRow("browserSuggest", POST, "/app/v1/browser/suggest").bindsSessionGeneration().description;
constexpr EndpointDescription getConfig = EndpointTableRow("getConfig", GET, "/app/v1/config").auth(EndpointAuth::Optional).signing(EndpointSigning::WhenAuthenticated).expectsNotModified().preservesResponseKeys().description;
constexpr EndpointDescription postEvents = EndpointTableRow("postEvents", POST, "/app/v1/events").description;
// clang-format on

}  // namespace qiv::EndpointTable
