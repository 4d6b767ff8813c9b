#include "DataKit/Records/TunnelProfileRecords.h"

#include "DataKit/API/Endpoints/NodeEndpoints.h"
#include "DataKit/API/ResponseEnvelope.h"
#include "DataKit/tests/VPNRecordFixtures.h"
#include "DomainKit/DomainError.h"
#include "TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>

namespace qiv {
namespace {

using test::decodeData;
using test::decodingError;
using test::kTunnelProfileJSON;
using test::patched;
using Kind = JSONDecodingError::Kind;

TunnelProfileDTO tunnelProfileRecordsDecodeProfile(std::string_view text) {
    return decodeData<TunnelProfileDTO>(text);
}

const TunnelProfileDTO& fixtureProfile() {
    static const TunnelProfileDTO profile = tunnelProfileRecordsDecodeProfile(kTunnelProfileJSON);
    return profile;
}

OutboundDTO expectedOutbound() {
    return {"stream",
            "203.0.113.10",
            443,
            "6f1c2e4a-8a9b-4c2d-9e1f-0a1b2c3d4e5f",
            "",
            "tcp",
            "reality",
            RealitySettingsDTO{"www.example.com", "Zm9vYmFyYmF6cXV4cXV1eGNvcmdlZ3JhdWx0", "a1b2c3d4", "default", "/"}};
}

TEST(TunnelProfileRecords, FullReplyDecodesEveryPart) {
    const auto& profile = fixtureProfile();

    EXPECT_EQ(profile.node.nodeId, "jp-tyo-01");
    EXPECT_EQ(profile.node.countryCode, "jp") << "kept as sent; the mapping writes capitals";
    EXPECT_EQ(profile.outbound, expectedOutbound());
    EXPECT_EQ(profile.routing, (RoutingDTO{"rule",
                                           "outbound",
                                           {"example.cn"},
                                           {"10.0.0.0/8", "192.168.0.0/16"},
                                           {"example.org"},
                                           std::vector<std::string>{"198.51.100.0/24"},
                                           {"ads.example.net"}}));
    EXPECT_EQ(profile.dns, (DNSSettingsDTO{{"1.1.1.1", "8.8.8.8"},
                                           {"223.5.5.5"},
                                           std::vector<std::string>{"1.0.0.1"},
                                           std::vector<std::string>{"9.9.9.9"}}));
    EXPECT_EQ(profile.tunnel, (TunnelParamsDTO{1420, "172.19.0.1", "255.255.255.252", false}));
    EXPECT_EQ(profile.limits, (TunnelLimitsDTO{0, 107'374'182'400, 5'368'709'120}));
    EXPECT_EQ(profile.match, (TunnelMatchDTO{"auto", "latency_hint"}));
    EXPECT_EQ(profile.exitIpHost, "ip.example.com");
    EXPECT_EQ(profile.probe,
              (TunnelProbeSettingsDTO{std::vector<std::string>{"https://probe.example.com/generate_204"}, 3000, 120}));
    EXPECT_EQ(profile.healthCheck, (TunnelHealthCheckDTO{30, "https://probe.example.com/health", 5000, 2, 3}));
    ASSERT_TRUE(profile.failover.has_value());
    EXPECT_EQ(profile.failover->primaryNodeId, "jp-tyo-01");
    EXPECT_EQ(profile.issuedAt, dateFromUnixMilliseconds(1'714'550'400'000));
    EXPECT_EQ(profile.expiresAt, dateFromUnixMilliseconds(1'714'593'600'000));
}

// Replies that decode, with what the change must have made of the record.
struct TunnelProfileRecordsAccepted {
    const char* name;
    const char* patch;
    std::function<void(const TunnelProfileDTO&)> check;
};

TEST(TunnelProfileRecords, LenientButTypedPartsDecode) {
    const TunnelProfileRecordsAccepted cases[] = {
        {"routing without proxy_ips and route_type",
         R"([{"op":"remove","path":"/routing/proxy_ips"},{"op":"remove","path":"/routing/route_type"}])",
         [](const TunnelProfileDTO& p) {
             EXPECT_EQ(p.routing.proxyIps, std::nullopt);
             EXPECT_EQ(p.routing.routeType, std::nullopt);
             EXPECT_EQ(p.routing.blockDomains, std::vector<std::string>{"ads.example.net"});
         }},
        {"dns with only servers and direct_servers",
         R"([{"op":"replace","path":"/dns","value":{"servers":["1.1.1.1"],"direct_servers":[]}}])",
         [](const TunnelProfileDTO& p) {
             EXPECT_EQ(p.dns, (DNSSettingsDTO{{"1.1.1.1"}, {}, std::nullopt, std::nullopt}));
         }},
        {"system_servers null", R"([{"op":"replace","path":"/dns/system_servers","value":null}])",
         [](const TunnelProfileDTO& p) { EXPECT_EQ(p.dns.systemServers, std::nullopt); }},
        {"words outside the vocabularies are kept exactly",
         R"([{"op":"replace","path":"/match","value":{"mode":"roaming","reason":"Sticky"}},
             {"op":"replace","path":"/routing/mode","value":"GLOBAL"},
             {"op":"replace","path":"/routing/route_type","value":"Inbound_CN"}])",
         [](const TunnelProfileDTO& p) {
             EXPECT_EQ(p.match, (TunnelMatchDTO{"roaming", "Sticky"}));
             EXPECT_EQ(p.routing.mode, "GLOBAL");
             EXPECT_EQ(p.routing.routeType, "Inbound_CN");
         }},
        {"exit_ip_host null", R"([{"op":"replace","path":"/exit_ip_host","value":null}])",
         [](const TunnelProfileDTO& p) { EXPECT_EQ(p.exitIpHost, std::nullopt); }},
        {"exit_ip_host missing", R"([{"op":"remove","path":"/exit_ip_host"}])",
         [](const TunnelProfileDTO& p) { EXPECT_EQ(p.exitIpHost, std::nullopt); }},
        {"64-bit traffic counters",
         R"([{"op":"replace","path":"/limits","value":{"speed_limit_kbps":102400,
             "traffic_quota_bytes":9223372036854775807,"traffic_used_bytes":4294967296}}])",
         [](const TunnelProfileDTO& p) {
             EXPECT_EQ(p.limits, (TunnelLimitsDTO{102'400, INT64_MAX, 4'294'967'296}));
         }},
        {"unknown members at every level",
         R"([{"op":"add","path":"/zzz","value":{"x":1}},{"op":"add","path":"/aaa","value":null},
             {"op":"add","path":"/outbound/reality/extra","value":[]},{"op":"add","path":"/tunnel/ipv6_address","value":"fd00::1"},
             {"op":"add","path":"/limits/device_limit","value":3},{"op":"add","path":"/match/score","value":0.9}])",
         [](const TunnelProfileDTO& p) { EXPECT_EQ(p, fixtureProfile()); }},
        {"members in camel case match too",
         R"([{"op":"move","from":"/health_check","path":"/healthCheck"},{"op":"move","from":"/exit_ip_host","path":"/exitIpHost"},
             {"op":"move","from":"/issued_at","path":"/issuedAt"}])",
         [](const TunnelProfileDTO& p) { EXPECT_EQ(p, fixtureProfile()); }},
        {"empty lists and texts are values", R"([{"op":"replace","path":"/routing/direct_domains","value":[]},
             {"op":"replace","path":"/outbound/reality/short_id","value":""}])",
         [](const TunnelProfileDTO& p) {
             EXPECT_TRUE(p.routing.directDomains.empty());
             EXPECT_EQ(p.outbound.reality.shortId, "");
         }},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        const std::string text = patched(kTunnelProfileJSON, entry.patch);
        try {
            entry.check(tunnelProfileRecordsDecodeProfile(text));
        } catch (const JSONDecodingError& error) {
            ADD_FAILURE() << "failed: " << error.what();
        }
    }
}

// Replies that fail as a whole: the error kind and where the reader stopped.
struct Refused {
    const char* name;
    const char* patch;
    Kind kind;
    const char* path;
};

TEST(TunnelProfileRecords, AnyBadRequiredPartFailsTheWholeReply) {
    const Refused cases[] = {
        {"routing without block_domains", R"([{"op":"remove","path":"/routing/block_domains"}])", Kind::keyNotFound,
         "routing.blockDomains"},
        {"system_servers a string", R"([{"op":"replace","path":"/dns/system_servers","value":"9.9.9.9"}])",
         Kind::typeMismatch, "dns.systemServers"},
        {"a server that is not text", R"([{"op":"replace","path":"/dns/servers/1","value":8}])", Kind::typeMismatch,
         "dns.servers[1]"},
        {"exit_ip_host a number", R"([{"op":"replace","path":"/exit_ip_host","value":42}])", Kind::typeMismatch,
         "exitIpHost"},
        {"exit_ip_host true", R"([{"op":"replace","path":"/exit_ip_host","value":true}])", Kind::typeMismatch,
         "exitIpHost"},
        {"mtu with a fraction", R"([{"op":"replace","path":"/tunnel/mtu","value":1420.5}])", Kind::typeMismatch,
         "tunnel.mtu"},
        {"mtu whole but written with a fraction", R"([{"op":"replace","path":"/tunnel/mtu","value":1400.0}])",
         Kind::typeMismatch, "tunnel.mtu"},
        {"speed limit whole but written with a fraction",
         R"([{"op":"replace","path":"/limits/speed_limit_kbps","value":102400.0}])", Kind::typeMismatch,
         "limits.speedLimitKbps"},
        {"port written with an exponent", R"([{"op":"replace","path":"/outbound/port","value":4.43e2}])",
         Kind::typeMismatch, "outbound.port"},
        {"ipv6_enabled as 0", R"([{"op":"replace","path":"/tunnel/ipv6_enabled","value":0}])", Kind::typeMismatch,
         "tunnel.ipv6Enabled"},
        {"traffic quota beyond 64 bits",
         R"([{"op":"replace","path":"/limits/traffic_quota_bytes","value":9223372036854775808}])", Kind::typeMismatch,
         "limits.trafficQuotaBytes"},
        {"limits missing", R"([{"op":"remove","path":"/limits"}])", Kind::keyNotFound, "limits"},
        {"match reason null", R"([{"op":"replace","path":"/match/reason","value":null}])", Kind::valueNotFound,
         "match.reason"},
        {"outbound port as text", R"([{"op":"replace","path":"/outbound/port","value":"443"}])", Kind::typeMismatch,
         "outbound.port"},
        {"reality without spider_x", R"([{"op":"remove","path":"/outbound/reality/spider_x"}])", Kind::keyNotFound,
         "outbound.reality.spiderX"},
        {"node missing", R"([{"op":"remove","path":"/node"}])", Kind::keyNotFound, "node"},
        {"node without tags", R"([{"op":"remove","path":"/node/tags"}])", Kind::keyNotFound, "node.tags"},
        {"issued_at missing", R"([{"op":"remove","path":"/issued_at"}])", Kind::keyNotFound, "issuedAt"},
        {"issued_at without a zone", R"([{"op":"replace","path":"/issued_at","value":"2024-05-01T08:00:00"}])",
         Kind::dataCorrupted, "issuedAt"},
        {"expires_at not RFC 3339", R"([{"op":"replace","path":"/expires_at","value":"tomorrow"}])",
         Kind::dataCorrupted, "expiresAt"},
        {"node and expires_at both bad: the earlier field is reported",
         R"([{"op":"replace","path":"/expires_at","value":"tomorrow"},{"op":"replace","path":"/node/sort","value":"x"}])",
         Kind::typeMismatch, "node.sort"},
        {"routing and dns both bad, routing written last",
         R"([{"op":"remove","path":"/dns"},{"op":"remove","path":"/routing"},{"op":"add","path":"/routing","value":[]}])",
         Kind::typeMismatch, "routing"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        const auto error = decodingError<TunnelProfileDTO>(patched(kTunnelProfileJSON, entry.patch));
        ASSERT_TRUE(error.has_value()) << "decoded";
        EXPECT_EQ(error->kind(), entry.kind) << error->what();
        EXPECT_EQ(error->path(), entry.path);
    }
}

TEST(TunnelProfileRecords, DataThatIsNotAnObjectFails) {
    for (const char* text : {"[]", "null", "\"profile\"", "7", "[{}]"}) {
        EXPECT_TRUE(decodingError<TunnelProfileDTO>(text).has_value()) << text;
    }
}

TEST(TunnelProfileRecords, EqualityCoversEveryPart) {
    const auto& profile = fixtureProfile();
    EXPECT_EQ(tunnelProfileRecordsDecodeProfile(kTunnelProfileJSON), profile);
    const std::function<void(TunnelProfileDTO&)> changes[] = {
        [](TunnelProfileDTO& p) { p.limits.trafficUsedBytes += 1; },
        [](TunnelProfileDTO& p) { p.outbound.reality.fingerprint = "other"; },
        [](TunnelProfileDTO& p) { p.healthCheck->url.reset(); },
        [](TunnelProfileDTO& p) { p.dns.proxyServers = std::vector<std::string>{}; },
        [](TunnelProfileDTO& p) { p.failover->policy.failClosed = false; },
    };
    for (const auto& change : changes) {
        TunnelProfileDTO other = profile;
        change(other);
        EXPECT_NE(other, profile);
    }
}

// The tolerant parts: probe settings, health check and failover plan.

TEST(TunnelProfileTolerantParts, UnusableProbeOrHealthCheckIsDroppedAlone) {
    const std::pair<const char*, const char*> unusable[] = {
        {"missing", R"({"op":"remove","path":"/X"})"},
        {"null", R"({"op":"replace","path":"/X","value":null})"},
        {"an array", R"({"op":"replace","path":"/X","value":[{"timeout_ms":3000}]})"},
        {"a string", R"({"op":"replace","path":"/X","value":"{}"})"},
        {"a number", R"({"op":"replace","path":"/X","value":3000})"},
        {"a bool", R"({"op":"replace","path":"/X","value":true})"},
    };
    for (const char* key : {"probe", "health_check"}) {
        for (const auto& [shape, op] : unusable) {
            SCOPED_TRACE(std::string(key) + " " + shape);
            std::string patch = op;
            patch.replace(patch.find("/X"), 2, std::string("/") + key);
            const auto profile = tunnelProfileRecordsDecodeProfile(patched(kTunnelProfileJSON, "[" + patch + "]"));

            TunnelProfileDTO expected = fixtureProfile();
            if (std::string_view(key) == "probe") {
                expected.probe.reset();
            } else {
                expected.healthCheck.reset();
            }
            EXPECT_EQ(profile, expected) << "only that part is dropped";
        }
    }
}

TEST(TunnelProfileTolerantParts, EachSettingIsReadOnItsOwn) {
    const struct {
        const char* member;
        std::optional<TunnelProbeSettingsDTO> probe;
        std::optional<TunnelHealthCheckDTO> healthCheck;
    } cases[] = {
        {R"("probe":{})", TunnelProbeSettingsDTO{}, std::nullopt},
        {R"("probe":{"urls":["https://p.example.com/a"],"timeout_ms":"3000"})",
         TunnelProbeSettingsDTO{std::vector<std::string>{"https://p.example.com/a"}, std::nullopt, std::nullopt},
         std::nullopt},
        {R"("probe":{"urls":["https://p.example.com/a",7],"timeout_ms":2500,"credential_grace_sec":null})",
         TunnelProbeSettingsDTO{std::nullopt, 2500, std::nullopt}, std::nullopt},
        {R"("probe":{"urls":"https://p.example.com/a","timeout_ms":2500.5,"credential_grace_sec":-5})",
         TunnelProbeSettingsDTO{std::nullopt, std::nullopt, -5}, std::nullopt},
        {R"("health_check":{})", std::nullopt, TunnelHealthCheckDTO{}},
        {R"("health_check":{"interval_sec":[30],"url":7,"timeout_ms":0,"rejected_threshold":true,"unreachable_threshold":99999999999})",
         std::nullopt, TunnelHealthCheckDTO{std::nullopt, std::nullopt, 0, std::nullopt, 99'999'999'999}},
        {R"("probe":[1],"health_check":{"url":"https://h.example.com","x":{}})", std::nullopt,
         TunnelHealthCheckDTO{std::nullopt, "https://h.example.com", std::nullopt, std::nullopt, std::nullopt}},
    };
    const std::string base = patched(
        kTunnelProfileJSON,
        R"([{"op":"remove","path":"/probe"},{"op":"remove","path":"/health_check"},{"op":"remove","path":"/failover"}])");
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.member);
        const std::string text = "{" + std::string(entry.member) + "," + base.substr(1);
        const auto profile = tunnelProfileRecordsDecodeProfile(text);
        EXPECT_EQ(profile.probe, entry.probe);
        EXPECT_EQ(profile.healthCheck, entry.healthCheck);
    }
    EXPECT_NE(std::optional<TunnelHealthCheckDTO>(TunnelHealthCheckDTO{}), std::optional<TunnelHealthCheckDTO>())
        << "a health check with every setting absent is not an absent health check";
}

TEST(TunnelProfileTolerantParts, SettingsRecordsReadAnyValueWithoutFailing) {
    for (const char* text : {"[]", "null", "\"x\"", "3", "true", "{}", R"({"urls":{},"timeout_ms":1e300})"}) {
        EXPECT_EQ(decodeData<TunnelProbeSettingsDTO>(text), TunnelProbeSettingsDTO{}) << text;
        EXPECT_EQ(decodeData<TunnelHealthCheckDTO>(text), TunnelHealthCheckDTO{}) << text;
    }
}

TEST(TunnelProfileTolerantParts, RejectedFailoverPlanIsDroppedSilently) {
    test::LogCapture log;
    for (const char* patch : {
             R"([{"op":"remove","path":"/failover"}])",
             R"([{"op":"replace","path":"/failover","value":null}])",
             R"([{"op":"replace","path":"/failover","value":[]}])",
             R"([{"op":"replace","path":"/failover","value":{}}])",
             R"([{"op":"remove","path":"/failover/probes"}])",
         }) {
        SCOPED_TRACE(patch);
        TunnelProfileDTO expected = fixtureProfile();
        expected.failover.reset();
        EXPECT_EQ(tunnelProfileRecordsDecodeProfile(patched(kTunnelProfileJSON, patch)), expected);
    }
    EXPECT_TRUE(log.lines().empty()) << log.joined().toStdString();
}

TEST(TunnelProfileTolerantParts, ToleranceDoesNotReachStrictParts) {
    // Every tolerant part is unusable, and a strict member is wrong too: the strict one decides.
    const std::string text = patched(kTunnelProfileJSON, R"([{"op":"replace","path":"/probe","value":[]},
        {"op":"replace","path":"/health_check","value":"x"},{"op":"replace","path":"/failover","value":{}},
        {"op":"replace","path":"/exit_ip_host","value":true}])");
    const auto error = decodingError<TunnelProfileDTO>(text);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->path(), "exitIpHost");
}

TEST(TunnelProfileRecords, ReplyEnvelopeTurnsAFailureIntoDecodingAndLogsNoContent) {
    const Endpoint<TunnelProfileDTO> endpoint = APIEndpoints::getTunnelProfile({}, std::nullopt);
    const std::string good = R"({"code":0,"msg":"ok","data":)" + std::string(kTunnelProfileJSON) + "}";
    EXPECT_EQ(ResponseEnvelope::decode(good, endpoint), fixtureProfile());

    test::LogCapture log;
    const std::string bad =
        R"({"code":0,"data":)" +
        patched(kTunnelProfileJSON, R"([{"op":"replace","path":"/expires_at","value":"soon-ish"}])") + "}";
    try {
        ResponseEnvelope::decode(bad, endpoint);
        ADD_FAILURE() << "decoded";
    } catch (const DomainError& error) {
        EXPECT_EQ(error, DomainError::decoding());
    }
    EXPECT_TRUE(log.contains(QStringLiteral("getTunnelProfile 解码失败"))) << log.joined().toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("soon-ish"))) << "reply content is private";
}

}  // namespace
}  // namespace qiv
