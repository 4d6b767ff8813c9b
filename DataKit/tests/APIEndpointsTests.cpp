#include "DataKit/API/Endpoints/AccountEndpoints.h"
#include "DataKit/API/Endpoints/AuthEndpoints.h"
#include "DataKit/API/Endpoints/BrowserEndpoints.h"
#include "DataKit/API/Endpoints/ChannelEndpoints.h"
#include "DataKit/API/Endpoints/ConfigEndpoints.h"
#include "DataKit/API/Endpoints/ConsentEndpoints.h"
#include "DataKit/API/Endpoints/NodeEndpoints.h"
#include "DataKit/API/Endpoints/OperationsEndpoints.h"
#include "DataKit/API/Endpoints/PromotionEndpoints.h"
#include "DataKit/API/Endpoints/SpeedtestEndpoints.h"
#include "DataKit/API/Endpoints/TelemetryEndpoints.h"

#include <gtest/gtest.h>

namespace qiv {
namespace {

// What a row of the endpoint table fixes, compared as one value.
struct Row {
    std::string operationId;
    std::string method;
    std::string path;
    std::vector<QueryItem> query;
    bool hasBody;
    EndpointAuth auth;
    EndpointSigning signing;
    std::optional<std::string> idempotencyKey;
    bool expectsNotModified;
    std::optional<std::string> ifNoneMatch;
    bool preservesResponseKeys;
    bool broadcasts;
    bool allowsRefresh;
    std::optional<std::string> boundFingerprint;
    std::optional<std::string> boundAccount;
    std::optional<double> timeout;
    bool bindsGeneration;
    std::optional<SessionGeneration> generation;
    bool operator==(const Row&) const = default;
};

void PrintTo(const Row& row, std::ostream* os) {
    *os << row.operationId << " " << row.method << " " << row.path;
}

// The operation's fixed facts and the call's values, side by side.
Row rowOf(const AnyEndpoint& e) {
    const EndpointDescription& d = e.description();
    const EndpointCall& c = e.call();
    return Row{std::string(d.operationId),
               std::string(toWire(d.method)),
               e.path().value_or("(refused)"),
               c.queryItems,
               c.body.has_value(),
               d.auth,
               d.signing,
               c.idempotencyKey,
               d.expectsNotModified,
               c.ifNoneMatch,
               d.preservesResponseKeys,
               e.broadcastsSessionEvents(),
               d.allowsTokenRefresh,
               c.binding.sessionFingerprint,
               c.binding.accountId,
               d.timeoutInterval,
               d.bindsSessionGeneration,
               c.binding.generation};
}

// A row with the table's defaults.
Row standard(std::string id, std::string method, std::string path, bool hasBody = false) {
    return Row{std::move(id),
               std::move(method),
               std::move(path),
               {},
               hasBody,
               EndpointAuth::Required,
               EndpointSigning::Always,
               std::nullopt,
               false,
               std::nullopt,
               false,
               true,
               true,
               std::nullopt,
               std::nullopt,
               std::nullopt,
               false,
               std::nullopt};
}

template <class F>
Row with(Row row, F change) {
    change(row);
    return row;
}

TEST(APIEndpoints, EveryFactoryMatchesItsRow) {
    using namespace APIEndpoints;
    const auto signIn = [](Row& r) {
        r.auth = EndpointAuth::None;
        r.signing = EndpointSigning::WhenDeviceActive;
        r.broadcasts = false;
        r.allowsRefresh = false;
    };
    const std::pair<AnyEndpoint, Row> cases[] = {
        {refresh({"r"}, false, "fp"), with(standard("refresh", "POST", "/app/v1/auth/refresh", true),
                                           [](Row& r) {
                                               r.auth = EndpointAuth::None;
                                               r.broadcasts = false;
                                               r.allowsRefresh = false;
                                               r.boundFingerprint = "fp";
                                           })},
        {refresh({"r"}, true, "fp"), with(standard("refresh", "POST", "/app/v1/auth/refresh", true),
                                          [](Row& r) {
                                              r.auth = EndpointAuth::None;
                                              r.allowsRefresh = false;
                                              r.boundFingerprint = "fp";
                                          })},
        {getChannel(),
         with(standard("getChannel", "GET", "/app/v1/channel"), [](Row& r) { r.preservesResponseKeys = true; })},
        {bindChannel({}, "u1"), with(standard("bindChannel", "POST", "/app/v1/channel/bind", true),
                                     [](Row& r) {
                                         r.preservesResponseKeys = true;
                                         r.boundAccount = "u1";
                                     })},
        {health(), with(standard("health", "GET", "/app/v1/health"),
                        [](Row& r) {
                            r.auth = EndpointAuth::None;
                            r.signing = EndpointSigning::None;
                        })},
        {deviceAuth({}), with(standard("deviceAuth", "POST", "/app/v1/auth/device", true), signIn)},
        {login({}), with(standard("login", "POST", "/app/v1/auth/login", true), signIn)},
        {requestPasswordReset({}),
         with(standard("requestPasswordReset", "POST", "/app/v1/auth/password-reset/request", true),
              [](Row& r) {
                  r.auth = EndpointAuth::None;
                  r.signing = EndpointSigning::None;
              })},
        {confirmPasswordReset({}),
         with(standard("confirmPasswordReset", "POST", "/app/v1/auth/password-reset/confirm", true), signIn)},
        {logout(), with(standard("logout", "POST", "/app/v1/auth/logout"), [](Row& r) { r.broadcasts = false; })},
        {getMe(), standard("getMe", "GET", "/app/v1/me")},
        {deleteAccount(), standard("deleteAccount", "DELETE", "/app/v1/me", true)},
        {bindEmail({}), standard("bindEmail", "POST", "/app/v1/me/email", true)},
        {listDevices(), standard("listDevices", "GET", "/app/v1/devices")},
        {kickDevice("AB/c;D"), standard("kickDevice", "DELETE", "/app/v1/devices/ab%2Fc%3Bd")},
        {kickDevice("plain-id"), standard("kickDevice", "DELETE", "/app/v1/devices/plain-id")},
        {getNodeCatalog(), standard("getNodeCatalog", "GET", "/app/v1/nodes")},
        {getNodeAreas("jp"), with(standard("getNodeAreas", "GET", "/app/v1/nodes/areas"),
                                  [](Row& r) {
                                      r.query = {{"country", "JP"}};
                                  })},
        {sendEmailBindCode({}), standard("sendEmailBindCode", "POST", "/app/v1/me/email/verify-code", true)},
        {changePassword({}), standard("changePassword", "POST", "/app/v1/me/password", true)},
        {recordConsents({}, "u1"),
         with(standard("recordConsents", "POST", "/app/v1/me/consents", true), [](Row& r) { r.boundAccount = "u1"; })},
        {getConsents(std::nullopt), standard("getConsents", "GET", "/app/v1/me/consents")},
        {pinNode({}), standard("pinNode", "PUT", "/app/v1/me/pinned-node", true)},
        {unpinNode(), standard("unpinNode", "DELETE", "/app/v1/me/pinned-node")},
        {getTunnelProfile({}, "u1"), with(standard("getTunnelProfile", "POST", "/app/v1/tunnel/profile", true),
                                          [](Row& r) { r.boundAccount = "u1"; })},
        {getProbeTargets(), standard("getProbeTargets", "GET", "/app/v1/tunnel/probe-targets")},
        {getExitIP("exit.example.com"), standard("getExitIP", "GET", "/app/v1/tunnel/exit-ip")},
        {getSpeedtestServers(std::nullopt, "global"),
         with(standard("getSpeedtestServers", "GET", "/app/v1/speedtest/servers"),
              [](Row& r) {
                  r.query = {{"routing_mode", "global"}};
              })},
        {getSpeedtestServers("n1", ""), with(standard("getSpeedtestServers", "GET", "/app/v1/speedtest/servers"),
                                             [](Row& r) {
                                                 r.query = {{"node_id", "n1"}, {"routing_mode", ""}};
                                             })},
        {getSpeedtestServers(std::nullopt, std::nullopt),
         standard("getSpeedtestServers", "GET", "/app/v1/speedtest/servers")},
        {getOperationsContent("notice", ""),
         standard("getOperationsContent", "GET", "/app/v1/operations/content/notice")},
        {getOperationsContent("faq", "c2"),
         with(standard("getOperationsContent", "GET", "/app/v1/operations/content/faq"),
              [](Row& r) {
                  r.query = {{"after", "c2"}};
              })},
        {readOperationsNotice("N/1", "k1"),
         with(standard("readOperationsNotice", "POST", "/app/v1/operations/notices/N%2F1/read", true),
              [](Row& r) { r.idempotencyKey = "k1"; })},
        {listOperationsTickets(std::nullopt), standard("listOperationsTickets", "GET", "/app/v1/operations/tickets")},
        {writeOperationsTicket({}, "k2"),
         with(standard("writeOperationsTicket", "POST", "/app/v1/operations/tickets", true),
              [](Row& r) { r.idempotencyKey = "k2"; })},
        {getOperationsInvite(), standard("getOperationsInvite", "GET", "/app/v1/operations/invite")},
        {claimOperationsInvite("k3"),
         with(standard("claimOperationsInvite", "POST", "/app/v1/operations/invite/claim", true),
              [](Row& r) { r.idempotencyKey = "k3"; })},
        {bindOperationsInvite({}, "k4"),
         with(standard("bindOperationsInvite", "POST", "/app/v1/operations/invite/bind", true),
              [](Row& r) { r.idempotencyKey = "k4"; })},
        {getPromotions(std::nullopt),
         with(standard("getPromotions", "GET", "/app/v1/promotions"), [](Row& r) { r.expectsNotModified = true; })},
        {getPromotionAsset("a b"), standard("getPromotionAsset", "GET", "/app/v1/promotions/assets/a%20b")},
        {browserAssist({}, std::nullopt, SessionGeneration(7)),
         with(standard("browserAssist", "POST", "/app/v1/browser/assist", true),
              [](Row& r) {
                  r.bindsGeneration = true;
                  r.generation = SessionGeneration(7);
              })},
        {browserSearch(BrowserSearchRequestDTO("q", 1, false), "u1", std::nullopt),
         with(standard("browserSearch", "POST", "/app/v1/browser/search", true),
              [](Row& r) {
                  r.boundAccount = "u1";
                  r.bindsGeneration = true;
                  r.timeout = 50;
              })},
        {browserSuggest(BrowserSuggestRequestDTO("q"), "u1", SessionGeneration(3)),
         with(standard("browserSuggest", "POST", "/app/v1/browser/suggest", true),
              [](Row& r) {
                  r.boundAccount = "u1";
                  r.bindsGeneration = true;
                  r.generation = SessionGeneration(3);
              })},
        {getConfig("tag"), with(standard("getConfig", "GET", "/app/v1/config"),
                                [](Row& r) {
                                    r.auth = EndpointAuth::Optional;
                                    r.signing = EndpointSigning::WhenAuthenticated;
                                    r.expectsNotModified = true;
                                    r.ifNoneMatch = "tag";
                                    r.preservesResponseKeys = true;
                                })},
        {postEvents({}, "u1"),
         with(standard("postEvents", "POST", "/app/v1/events", true), [](Row& r) { r.boundAccount = "u1"; })},
    };
    for (const auto& [endpoint, row] : cases) {
        EXPECT_EQ(rowOf(endpoint), row);
        // Every call of an idempotent operation carries its key, and no other call does.
        EXPECT_EQ(endpoint.description().idempotent, endpoint.call().idempotencyKey.has_value()) << row.operationId;
        EXPECT_EQ(endpoint.call().hostOverride.has_value(), row.operationId == "getExitIP") << row.operationId;
    }
    EXPECT_EQ(getExitIP("exit.example.com").call().hostOverride, "exit.example.com");
    EXPECT_EQ(getExitIP(std::nullopt).call().hostOverride, std::nullopt);
}

TEST(APIEndpoints, BodiesBuiltByTheFactories) {
    EXPECT_EQ(APIEndpoints::deleteAccount().call().body->encode(true), R"({"confirm":true})");
    EXPECT_EQ(APIEndpoints::readOperationsNotice("n", "k").call().body->encode(true), "{}");
    EXPECT_EQ(APIEndpoints::claimOperationsInvite("k").call().body->encode(true), "{}");
}

TEST(APIEndpoints, PathValuesThatCannotBeEncodedAreRefused) {
    EXPECT_FALSE(APIEndpoints::kickDevice("a\xff").path());
    EXPECT_FALSE(APIEndpoints::getPromotionAsset("..").path());
    EXPECT_FALSE(APIEndpoints::readOperationsNotice(".", "k").path());
    EXPECT_EQ(APIEndpoints::readOperationsNotice(".", "k").displayPath(), "/app/v1/operations/notices/")
        << "messages show only the fixed part, never the refused value";
    EXPECT_TRUE(APIEndpoints::getOperationsContent("notice", std::nullopt).path());
}

TEST(APIEndpoints, ExactlyTheConfigurationAndChannelRepliesKeepTheirKeys) {
    EXPECT_TRUE(APIEndpoints::getConfig(std::nullopt).description().preservesResponseKeys);
    EXPECT_TRUE(APIEndpoints::getChannel().description().preservesResponseKeys);
    EXPECT_TRUE(APIEndpoints::bindChannel({}, std::nullopt).description().preservesResponseKeys);
    EXPECT_FALSE(APIEndpoints::getMe().description().preservesResponseKeys);
    EXPECT_FALSE(APIEndpoints::getConfig(std::nullopt).call().ifNoneMatch);
    EXPECT_TRUE(APIEndpoints::getConfig(std::nullopt).description().expectsNotModified)
        << "a 304 is accepted even without a tag";
}

}  // namespace
}  // namespace qiv
