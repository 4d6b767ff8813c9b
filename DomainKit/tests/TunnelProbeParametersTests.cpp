#include "DomainKit/VPN/TunnelExpiryReasonWord.h"
#include "DomainKit/VPN/TunnelHealthCheckParameters.h"
#include "DomainKit/VPN/TunnelProbeParameters.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace qiv {
namespace {

using Settings = TunnelProfile::ProbeSettings;

TEST(TunnelProbeParameters, DefaultsPerRouteType) {
    const auto outbound = TunnelProbeParameters::defaults(RouteType::Outbound);
    EXPECT_EQ(outbound.urls, TunnelProbeParameters::defaultOutboundURLs());
    EXPECT_EQ(outbound.urls.size(), 2u);
    EXPECT_EQ(outbound.timeoutMs, 3000);
    EXPECT_EQ(outbound.credentialGraceSec, 20);
    EXPECT_EQ(TunnelProbeParameters::defaults(RouteType::Unknown), outbound);
    EXPECT_EQ(TunnelProbeParameters::defaults(RouteType::InboundCN).urls, TunnelProbeParameters::defaultInboundURLs());
    EXPECT_EQ(TunnelProbeParameters::resolve(std::nullopt, RouteType::InboundCN),
              TunnelProbeParameters::defaults(RouteType::InboundCN));
}

TEST(TunnelProbeParameters, ResolveKeepsWhatIsInRange) {
    struct Case {
        const char* name;
        Settings settings;
        std::vector<std::string> urls;
        std::int64_t timeoutMs;
        std::int64_t graceSec;
    };
    const std::vector<std::string> fallback = TunnelProbeParameters::defaultOutboundURLs();
    const std::string a = "https://a.example/204", b = "http://b.example:8080/x?y=1";
    const Case cases[] = {
        {"empty settings", {}, fallback, 3000, 20},
        {"all kept", {{{a, b}}, 1000, 0}, {a, b}, 1000, 0},
        {"upper ends", {{{a, b, a + "2", a + "3"}}, 30000, 60}, {a, b, a + "2", a + "3"}, 30000, 60},
        {"too many URLs", {{{a, b, a + "2", a + "3", a + "4"}}, 999, 61}, fallback, 3000, 20},
        {"no URLs", {{std::vector<std::string>{}}, 30001, -1}, fallback, 3000, 20},
        {"a repeat", {{{a, b, a}}, {}, {}}, fallback, 3000, 20},
        {"not http", {{{"ftp://a.example/x"}}, {}, {}}, fallback, 3000, 20},
        {"no host", {{{"https:///x"}}, {}, {}}, fallback, 3000, 20},
        {"relative", {{{"/generate_204"}}, {}, {}}, fallback, 3000, 20},
        {"user info", {{{"https://u:p@a.example/"}}, {}, {}}, fallback, 3000, 20},
        {"a blank", {{{"https://a.example/a b"}}, {}, {}}, fallback, 3000, 20},
    };
    for (const Case& c : cases) {
        const auto resolved = TunnelProbeParameters::resolve(c.settings, RouteType::Outbound);
        EXPECT_EQ(resolved.urls, c.urls) << c.name;
        EXPECT_EQ(resolved.timeoutMs, c.timeoutMs) << c.name;
        EXPECT_EQ(resolved.credentialGraceSec, c.graceSec) << c.name;
    }
}

TEST(TunnelProbeParameters, EffectiveProbeUsesTheRoutingRouteType) {
    TunnelProfile profile;
    profile.routing.routeType = RouteType::InboundCN;
    EXPECT_EQ(effectiveProbe(profile), TunnelProbeParameters::defaults(RouteType::InboundCN));
    profile.probe = Settings{.timeoutMs = 5000};
    EXPECT_EQ(effectiveProbe(profile).timeoutMs, 5000);
    EXPECT_EQ(effectiveProbe(profile).urls, TunnelProbeParameters::defaultInboundURLs());
}

TEST(TunnelHealthCheckParameters, ResolveTable) {
    using Check = TunnelProfile::HealthCheck;
    struct Case {
        const char* name;
        Check values;
        TunnelHealthCheckParameters expected;
    };
    const std::string url = TunnelHealthCheckParameters::defaultURL();
    const Case cases[] = {
        {"nothing", {}, {30, url, 3000, 2, 6}},
        {"off stays off", {.intervalSec = 0, .timeoutMs = 10000}, {0, url, 10000, 2, 6}},
        {"kept", {15, "https://h.example/x", 7000, 10, 20}, {15, "https://h.example/x", 7000, 10, 20}},
        {"two attempts must fit the interval", {.intervalSec = 15, .timeoutMs = 7500}, {15, url, 3000, 2, 6}},
        {"out of range", {14, "mailto:x@y", 999, 1, 2}, {30, url, 3000, 2, 6}},
        {"above range", {601, "", 10001, 11, 21}, {30, url, 3000, 2, 6}},
        {"upper interval", {.intervalSec = 600, .timeoutMs = 10000}, {600, url, 10000, 2, 6}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TunnelHealthCheckParameters::resolve(c.values), c.expected) << c.name;
    }
    EXPECT_EQ(TunnelHealthCheckParameters::resolve({}), TunnelHealthCheckParameters::defaults());
}

TEST(TunnelExpiryReason, Word) {
    EXPECT_EQ(toWire(TunnelExpiryReason::ProfileExpired), "profile_expired");
    EXPECT_EQ(fromWire<TunnelExpiryReason>("profile_expired"), TunnelExpiryReason::ProfileExpired);
    EXPECT_EQ(fromWire<TunnelExpiryReason>("Profile_expired"), std::nullopt);
}

}  // namespace
}  // namespace qiv
