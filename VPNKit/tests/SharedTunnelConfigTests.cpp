#include "VPNKit/Config/SharedTunnelConfig.h"

#include "CoreKit/JSONCoding.h"
#include "VPNKit/tests/TunnelProfileSamples.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace qiv {
namespace {

using json = nlohmann::json;

Date at(const char* text) {
    return *JSONCoding::parseDate(text);
}

SharedTunnelConfig decode(const json& document) {
    return JSONCoding::decode<SharedTunnelConfig>(document.dump(), /*snakeCaseKeys=*/false);
}

// A document of the current form, written out by hand.
json currentDocument() {
    return json::parse(R"({
        "xrayConfigJSON": "{\"outbounds\":[]}",
        "network": {"mtu": 1500, "ipv4Address": "198.18.0.1", "ipv4SubnetMask": "255.255.0.0",
                    "dnsServers": ["1.1.1.1"], "ipv6Enabled": false},
        "nodeId": "jp-tokyo-01", "nodeName": "东京 01", "serverAddress": "203.0.113.10",
        "profileExpiresAt": "2024-05-01T12:00:00.000Z", "expiryReason": "profile_expired",
        "createdAt": "2024-05-01T10:20:30.250Z", "accountId": "acc-42",
        "configId": "7d4f2c1e-0a9b-4c3d-8e7f-112233445566",
        "credentialFingerprint": "9a16dc9c76209a860c3adf02066873d4",
        "probe": {"urls": ["https://probe.example.net/204"], "timeoutMs": 5000, "credentialGraceSec": 10},
        "healthCheck": {"intervalSec": 60, "url": "https://probe.example.net/health", "timeoutMs": 4000,
                        "rejectedThreshold": 3, "unreachableThreshold": 8}
    })");
}

// An earlier version's document: none of the later fields.
json legacyDocument() {
    json document = currentDocument();
    for (const char* key : {"expiryReason", "accountId", "configId", "credentialFingerprint", "probe", "healthCheck"}) {
        document.erase(key);
    }
    return document;
}

TEST(SharedTunnelConfig, BuiltFromAProfileFieldByField) {
    TunnelProfile profile = samples::outboundProfile(TunnelProfile::RoutingMode::Rule);
    profile.expiresAt = at("2030-01-01T00:00:00.000Z");  // the server's clock is not used
    profile.probe = TunnelProfile::ProbeSettings{.timeoutMs = 45000};
    profile.healthCheck = TunnelProfile::HealthCheck{.intervalSec = 0};
    const Date expires = at("2024-05-01T12:00:00.000Z");
    const Date created = at("2024-05-01T10:00:00.000Z");

    const auto config = SharedTunnelConfig::fromProfile(profile, "{}", expires, created, "id-1");
    EXPECT_EQ(config.xrayConfigJSON, "{}");
    EXPECT_EQ(config.network, (SharedTunnelConfig::Network{.mtu = 1500,
                                                           .ipv4Address = "198.18.0.1",
                                                           .ipv4SubnetMask = "255.255.0.0",
                                                           .dnsServers = {"1.1.1.1", "2606:4700:4700::1111"},
                                                           .ipv6Enabled = true}));
    EXPECT_EQ(config.nodeId, "jp-tokyo-01");
    EXPECT_EQ(config.nodeName, "东京 01");
    EXPECT_EQ(config.serverAddress, "203.0.113.10");
    EXPECT_EQ(config.profileExpiresAt, expires);
    EXPECT_EQ(config.createdAt, created);
    EXPECT_EQ(config.accountId, "acc-42");
    EXPECT_EQ(config.configId, "id-1");
    EXPECT_EQ(config.credentialFingerprint, "9a16dc9c76209a860c3adf02066873d4");
    EXPECT_EQ(config.probe.timeoutMs, 3000) << "resolved: 45000 ms is out of range";
    EXPECT_EQ(config.probe.urls, TunnelProbeParameters::defaultOutboundURLs());
    ASSERT_TRUE(config.healthCheck);
    EXPECT_EQ(config.healthCheck->intervalSec, 0) << "0 turns the check off and stays";

    EXPECT_EQ(config.credentialIssuedAt, std::nullopt) << "the profile says nothing of its issue";

    profile.healthCheck.reset();
    EXPECT_FALSE(SharedTunnelConfig::fromProfile(profile, "{}", expires, created, "id-1").healthCheck);
}

// The issue time moves to the local clock as the expiry did: the same span before it.
TEST(SharedTunnelConfig, TheCredentialsIssueTimeIsMovedLikeTheExpiry) {
    TunnelProfile profile = samples::outboundProfile(TunnelProfile::RoutingMode::Rule);
    profile.issuedAt = at("2029-12-31T23:00:00.250Z");
    profile.expiresAt = at("2030-01-01T00:00:00.000Z");
    const auto config = SharedTunnelConfig::fromProfile(profile, "{}", at("2024-05-01T12:00:00.000Z"),
                                                        at("2024-05-01T10:00:00.000Z"), "id-1");
    EXPECT_EQ(config.credentialIssuedAt, at("2024-05-01T11:00:00.250Z"));
    EXPECT_EQ(json::parse(JSONCoding::encode(config, false))["credentialIssuedAt"], "2024-05-01T11:00:00.250Z");
    EXPECT_EQ(decode(json::parse(JSONCoding::encode(config, false))), config);
}

TEST(SharedTunnelConfig, IdsAndFingerprints) {
    const std::regex uuid("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    const std::string first = SharedTunnelConfig::makeConfigId();
    EXPECT_TRUE(std::regex_match(first, uuid)) << first;
    EXPECT_NE(SharedTunnelConfig::makeConfigId(), first);

    SharedTunnelConfig existing;
    existing.configId = "keep-me";
    EXPECT_EQ(SharedTunnelConfig::renewalConfigId(existing), "keep-me");

    EXPECT_EQ(SharedTunnelConfig::fingerprintOf("user-a"), "fc95297aa4f56781f0decb7d4bf59b14");
    EXPECT_EQ(SharedTunnelConfig::fingerprintOf("user-b"), "eb1c58aa404f0ada5e83d6c2bc60990d");
}

TEST(SharedTunnelConfig, LegacyIdIsTheDigestOfTheDocumentsOwnFields) {
    // Reference values computed apart from this code: SHA-256 over
    // "veltrasso-legacy-config" NUL seconds NUL node id NUL core configuration.
    EXPECT_EQ(SharedTunnelConfig::legacyConfigId(at("2024-05-01T10:20:30.250Z"), "jp-tokyo-01", R"({"outbounds":[]})"),
              "legacy-34fe21a32c11449388c8c27da40255d9");
    EXPECT_EQ(SharedTunnelConfig::legacyConfigId(at("2024-05-01T10:20:30.000Z"), "jp-tokyo-01", R"({"outbounds":[]})"),
              "legacy-cb8455fc019ed09b35f7c57bd8c254e3")
        << "whole seconds are written with one digit after the point";
}

TEST(SharedTunnelConfig, ReadsALegacyDocumentWithItsFallbacks) {
    const SharedTunnelConfig config = decode(legacyDocument());
    EXPECT_EQ(config.configId, "legacy-34fe21a32c11449388c8c27da40255d9");
    EXPECT_EQ(config.configId.size(), 39u);
    EXPECT_EQ(decode(legacyDocument()), config) << "the same document, the same id";
    EXPECT_EQ(config.expiryReason, TunnelExpiryReason::ProfileExpired);
    EXPECT_FALSE(config.accountId);
    EXPECT_EQ(config.credentialFingerprint, "") << "no outbound to take a credential from";
    EXPECT_EQ(config.probe, TunnelProbeParameters::defaults(RouteType::Outbound));
    EXPECT_FALSE(config.healthCheck);

    json changed = legacyDocument();
    changed["xrayConfigJSON"] = R"({"outbounds":[ ]})";
    EXPECT_NE(decode(changed).configId, config.configId);

    json numbered = legacyDocument();
    numbered["configId"] = 17;
    EXPECT_EQ(decode(numbered).configId, config.configId) << "a number reads as a missing id";
    numbered["configId"] = "";
    EXPECT_EQ(decode(numbered).configId, config.configId) << "so does an empty one";
}

TEST(SharedTunnelConfig, MissingFingerprintIsTakenFromTheCoreConfiguration) {
    struct Case {
        const char* name;
        const char* core;
        const char* fingerprint;
    };
    const Case cases[] = {
        {"the proxy outbound, not the first",
         R"({"outbounds":[{"tag":"direct","settings":{"vnext":[{"users":[{"id":"user-b"}]}]}},)"
         R"({"tag":"proxy","settings":{"vnext":[{"users":[{"id":"user-a"}]}]}}]})",
         "fc95297aa4f56781f0decb7d4bf59b14"},
        {"no proxy tag: the first outbound",
         R"({"outbounds":[{"tag":"x","settings":{"vnext":[{"users":[{"id":"user-b"}]}]}},{"tag":"y"}]})",
         "eb1c58aa404f0ada5e83d6c2bc60990d"},
        {"not JSON", "{outbounds", ""},
        {"empty outbounds", R"({"outbounds":[]})", ""},
        {"an outbound that is no object", R"({"outbounds":[{"tag":"proxy"},3]})", ""},
        {"empty id", R"({"outbounds":[{"tag":"proxy","settings":{"vnext":[{"users":[{"id":""}]}]}}]})", ""},
        {"id of the wrong type", R"({"outbounds":[{"tag":"proxy","settings":{"vnext":[{"users":[{"id":7}]}]}}]})", ""},
        {"no users", R"({"outbounds":[{"tag":"proxy","settings":{"vnext":[{}]}}]})", ""},
    };
    for (const Case& c : cases) {
        json document = legacyDocument();
        document["xrayConfigJSON"] = c.core;
        EXPECT_EQ(decode(document).credentialFingerprint, c.fingerprint) << c.name;
    }

    json kept = currentDocument();
    kept["credentialFingerprint"] = "";
    EXPECT_EQ(decode(kept).credentialFingerprint, "") << "present and empty is used as it is";
}

TEST(SharedTunnelConfig, ProbeAndHealthCheckAreReadLeniently) {
    json document = currentDocument();
    document["probe"] = json{{"timeoutMs", 500}};
    const auto probe = decode(document).probe;
    EXPECT_EQ(probe.timeoutMs, 3000);
    EXPECT_EQ(probe.urls, TunnelProbeParameters::defaultOutboundURLs());
    EXPECT_EQ(probe.credentialGraceSec, 20);

    document["probe"] = json{{"urls", "not a list"}, {"timeoutMs", "5000"}, {"credentialGraceSec", 60}};
    EXPECT_EQ(decode(document).probe.credentialGraceSec, 60);
    EXPECT_EQ(decode(document).probe.timeoutMs, 3000);
    document["probe"] = json::array();
    EXPECT_EQ(decode(document).probe, TunnelProbeParameters::defaults(RouteType::Outbound));

    document["healthCheck"] = json::object();
    EXPECT_EQ(decode(document).healthCheck, TunnelHealthCheckParameters::defaults());
    document["healthCheck"] = "off";
    EXPECT_FALSE(decode(document).healthCheck);
}

TEST(SharedTunnelConfig, FailsOnlyOnTheRequiredFieldsAndTypedOptionals) {
    struct Case {
        const char* name;
        const char* key;
        json value;  // null: remove the key
        bool fails;
    };
    const Case cases[] = {
        {"no core configuration", "xrayConfigJSON", nullptr, true},
        {"no network", "network", nullptr, true},
        {"network without dns", "network",
         json::parse(R"({"mtu":1500,"ipv4Address":"a","ipv4SubnetMask":"b","ipv6Enabled":true})"), true},
        {"no node id", "nodeId", nullptr, true},
        {"no node name", "nodeName", nullptr, true},
        {"no server address", "serverAddress", nullptr, true},
        {"expiry not a date", "profileExpiresAt", "tomorrow", true},
        {"no creation time", "createdAt", nullptr, true},
        {"expiry reason as a number", "expiryReason", 3, true},
        {"account id as a number", "accountId", 3, true},
        {"unknown expiry reason word", "expiryReason", "node_retired", false},
        {"fingerprint as a number", "credentialFingerprint", 5, false},
        {"unknown key", "somethingNew", true, false},
    };
    for (const Case& c : cases) {
        json document = currentDocument();
        if (c.value.is_null()) {
            document.erase(c.key);
        } else {
            document[c.key] = c.value;
        }
        if (c.fails) {
            EXPECT_THROW(decode(document), JSONDecodingError) << c.name;
        } else {
            EXPECT_NO_THROW(decode(document)) << c.name;
        }
    }
    json document = currentDocument();
    document["expiryReason"] = "node_retired";
    EXPECT_EQ(decode(document).expiryReason, TunnelExpiryReason::ProfileExpired);
}

TEST(SharedTunnelConfig, WritesDeclaredKeysAndLeavesOutAbsentOnes) {
    TunnelProfile profile = samples::outboundProfile(TunnelProfile::RoutingMode::Rule);
    profile.accountId.reset();
    const auto config = SharedTunnelConfig::fromProfile(profile, "{\"a\":\"/\"}", at("2024-05-01T12:00:00.123Z"),
                                                        at("2024-05-01T10:00:00Z"), "id-1");
    const std::string text = JSONCoding::encode(config, /*snakeCaseKeys=*/false);
    const json written = json::parse(text);
    EXPECT_FALSE(written.contains("accountId"));
    EXPECT_FALSE(written.contains("healthCheck"));
    EXPECT_EQ(written["expiryReason"], "profile_expired");
    EXPECT_EQ(written["profileExpiresAt"], "2024-05-01T12:00:00.123Z");
    EXPECT_EQ(
        written["probe"].dump(),
        R"({"credentialGraceSec":20,"timeoutMs":3000,"urls":["https://www.gstatic.com/generate_204","https://cp.cloudflare.com/generate_204"]})");
    EXPECT_EQ(text.rfind(R"({"configId":"id-1","createdAt":)", 0), 0u) << text;
    EXPECT_NE(text.find(R"("xrayConfigJSON":"{\"a\":\"/\"}")"), std::string::npos) << "no escaped slash";
}

TEST(SharedTunnelConfig, RoundTripKeepsTheRecordToTheMillisecond) {
    TunnelProfile profile = samples::inboundProfile();
    profile.healthCheck = TunnelProfile::HealthCheck{.intervalSec = 60, .timeoutMs = 4000};
    const auto config = SharedTunnelConfig::fromProfile(profile, "{}", at("2024-05-01T12:00:00.999Z"),
                                                        at("2024-05-01T10:00:00.001Z"), "id-2");
    EXPECT_EQ(decode(json::parse(JSONCoding::encode(config, false))), config);
    EXPECT_EQ(decode(currentDocument()), decode(json::parse(JSONCoding::encode(decode(currentDocument()), false))));
}

}  // namespace
}  // namespace qiv
