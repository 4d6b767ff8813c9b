#include "DataKit/Records/FailoverRecords.h"

#include "DataKit/Records/TunnelProfileRecords.h"
#include "DataKit/tests/VPNRecordFixtures.h"

#include <gtest/gtest.h>

namespace qiv {
namespace {

using test::decodeData;
using test::decodingError;
using test::kTunnelProfileJSON;
using test::patched;
using Kind = JSONDecodingError::Kind;

const Date kExpiry = dateFromUnixMilliseconds(1'714'593'600'000);  // 2024-05-01T20:00:00Z

FailoverPlanDTO expectedPlan() {
    FailoverPlanDTO plan;
    plan.version = 2;
    plan.sessionId = "s-7f3a";
    plan.configId = "cfg-19";
    plan.uid = "u-1001";
    plan.deviceId = "3f2a9c1e-1111-4a2b-8c3d-0e9f8a7b6c5d";
    plan.credentialFingerprint = "9c1d77e0";
    plan.primaryNodeId = "jp-tyo-01";
    plan.countryCode = "JP";
    plan.routeType = "outbound";
    plan.expiresAt = kExpiry;
    plan.policy = {1, "standby", 2, 1500, 4000, 15000, 60, 600, 3, 300, "tcp", true, 12};
    plan.candidates = {
        {"jp-osa-02", "backup-1", "JP", "outbound", "osaka-dc1", "41aa0b2c", kExpiry,
         OutboundDTO{"stream", "203.0.113.20", 8443, "0b6d1d8e-2f2a-4f7e-9b8c-5a4d3c2b1a09", "", "tcp", "reality",
                     RealitySettingsDTO{"cdn.example.com", "YmFja3VwLWtleQ", "", "default", "/"}}}};
    plan.probes = {{"p1", "https://probe.example.com/generate_204", "global", 204}};
    return plan;
}

// The plan as the profile reply carries it, or none when the profile dropped it.
std::optional<FailoverPlanDTO> planAfter(std::string_view patch) {
    return decodeData<TunnelProfileDTO>(patched(kTunnelProfileJSON, patch)).failover;
}

TEST(FailoverRecords, PlanInTheProfileDecodesExactly) {
    EXPECT_EQ(planAfter("[]"), expectedPlan());
}

TEST(FailoverRecords, OptionalFailureDomainOfACandidate) {
    for (const char* patch : {R"([{"op":"remove","path":"/failover/candidates/0/failure_domain"}])",
                              R"([{"op":"replace","path":"/failover/candidates/0/failure_domain","value":null}])"}) {
        auto expected = expectedPlan();
        expected.candidates[0].failureDomain.reset();
        EXPECT_EQ(planAfter(patch), expected) << patch;
    }
}

TEST(FailoverRecords, AcceptedShapesKeepTheirValues) {
    const struct {
        const char* patch;
        void (*change)(FailoverPlanDTO&);
    } cases[] = {
        {R"([{"op":"replace","path":"/failover/candidates","value":[]},{"op":"replace","path":"/failover/probes","value":[]}])",
         [](FailoverPlanDTO& p) {
             p.candidates.clear();
             p.probes.clear();
         }},
        {R"([{"op":"add","path":"/failover/extra","value":{"a":1}},{"op":"add","path":"/failover/policy/jitter_ms","value":5},
             {"op":"add","path":"/failover/candidates/0/weight","value":0.5},{"op":"add","path":"/failover/probes/0/method","value":"HEAD"},
             {"op":"add","path":"/failover/candidates/0/outbound/mux","value":false}])",
         [](FailoverPlanDTO&) {}},
        {R"([{"op":"replace","path":"/failover/policy/mode","value":" Active "},{"op":"replace","path":"/failover/route_type","value":""}])",
         [](FailoverPlanDTO& p) {
             p.policy.mode = " Active ";
             p.routeType = "";
         }},
        {R"([{"op":"replace","path":"/failover/policy/max_switches","value":-1},{"op":"replace","path":"/failover/probes/0/expected_status","value":999}])",
         [](FailoverPlanDTO& p) {
             p.policy.maxSwitches = -1;
             p.probes[0].expectedStatus = 999;
         }},
    };
    for (const auto& entry : cases) {
        auto expected = expectedPlan();
        entry.change(expected);
        EXPECT_EQ(planAfter(entry.patch), expected) << entry.patch;
    }
}

TEST(FailoverRecords, AnyRuleBrokenDropsTheWholePlanAndKeepsTheProfile) {
    const char* patches[] = {
        R"([{"op":"remove","path":"/failover/probes"}])",
        R"([{"op":"remove","path":"/failover/probes/0/failure_domain"}])",
        R"([{"op":"replace","path":"/failover/probes/0/expected_status","value":"204"}])",
        R"([{"op":"replace","path":"/failover/probes/0/expected_status","value":204.5}])",
        R"([{"op":"replace","path":"/failover/policy/fail_closed","value":1}])",
        R"([{"op":"replace","path":"/failover/expires_at","value":"2024-05-01 20:00"}])",
        R"([{"op":"replace","path":"/failover/candidates/0/expires_at","value":"2024-05-01T20:00:00+0800"}])",
        R"([{"op":"replace","path":"/failover/candidates/0/outbound","value":{"protocol":"stream"}}])",
        R"([{"op":"replace","path":"/failover/candidates/0/failure_domain","value":3}])",
        R"([{"op":"replace","path":"/failover/session_id","value":null}])",
        R"([{"op":"replace","path":"/failover/version","value":"2"}])",
        R"([{"op":"replace","path":"/failover/policy","value":[]}])",
        R"([{"op":"replace","path":"/failover/candidates","value":{}}])",
        R"([{"op":"add","path":"/failover/probes/-","value":"p2"}])",
    };
    TunnelProfileDTO expected = decodeData<TunnelProfileDTO>(kTunnelProfileJSON);
    expected.failover.reset();
    for (const char* patch : patches) {
        EXPECT_EQ(decodeData<TunnelProfileDTO>(patched(kTunnelProfileJSON, patch)), expected) << patch;
    }
}

TEST(FailoverRecords, PlanOnItsOwnFailsWithTheFirstBadField) {
    const std::string plan = JSONCoding::parse(kTunnelProfileJSON)["failover"].dump();
    const struct {
        const char* patch;
        Kind kind;
        const char* path;
    } cases[] = {
        {R"([{"op":"remove","path":"/probes"}])", Kind::keyNotFound, "probes"},
        {R"([{"op":"replace","path":"/policy/fail_closed","value":"true"}])", Kind::typeMismatch, "policy.failClosed"},
        {R"([{"op":"remove","path":"/candidates/0/outbound/reality"}])", Kind::keyNotFound,
         "candidates[0].outbound.reality"},
        {R"([{"op":"replace","path":"/probes/0/url","value":null}])", Kind::valueNotFound, "probes[0].url"},
        {R"([{"op":"replace","path":"/expires_at","value":"never"},{"op":"remove","path":"/uid"}])", Kind::keyNotFound,
         "uid"},
    };
    for (const auto& entry : cases) {
        const auto error = decodingError<FailoverPlanDTO>(patched(plan, entry.patch));
        ASSERT_TRUE(error.has_value()) << entry.patch;
        EXPECT_EQ(error->kind(), entry.kind) << entry.patch;
        EXPECT_EQ(error->path(), entry.path) << entry.patch;
    }
}

TEST(FailoverRecords, ProfilesDifferingInOneProbeURLAreNotEqual) {
    const auto one = decodeData<TunnelProfileDTO>(kTunnelProfileJSON);
    const auto other = decodeData<TunnelProfileDTO>(
        patched(kTunnelProfileJSON,
                R"([{"op":"replace","path":"/failover/probes/0/url","value":"https://probe.example.com/b"}])"));
    ASSERT_TRUE(other.failover.has_value());
    EXPECT_NE(one, other);

    FailoverCandidateDTO withDomain = expectedPlan().candidates[0];
    FailoverCandidateDTO withoutDomain = withDomain;
    withoutDomain.failureDomain.reset();
    EXPECT_NE(withDomain, withoutDomain);
    withDomain.failureDomain = "";
    EXPECT_NE(withDomain, withoutDomain) << "an empty failure domain is not an absent one";
}

}  // namespace
}  // namespace qiv
