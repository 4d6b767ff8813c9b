#include "DataKit/Records/ProbeRecords.h"

#include "DataKit/tests/VPNRecordFixtures.h"

#include <gtest/gtest.h>

namespace qiv {
namespace {

using test::decodeData;
using test::decodingError;
using test::kExitIPJSON;
using test::kProbeTargetsJSON;
using test::patched;
using Kind = JSONDecodingError::Kind;

TEST(ProbeRecords, TargetsDecodeInOrderAndIgnoreExtraMembers) {
    const ProbeTargetsDTO expected{{{"jp-tyo-01", "203.0.113.10", 443}, {"sg-sin-01", "probe-sg.example.com", 8443}},
                                   dateFromUnixMilliseconds(1'714'555'800'000)};
    EXPECT_EQ(decodeData<ProbeTargetsDTO>(kProbeTargetsJSON), expected);

    const auto empty =
        decodeData<ProbeTargetsDTO>(patched(kProbeTargetsJSON, R"([{"op":"replace","path":"/targets","value":[]}])"));
    EXPECT_EQ(empty, (ProbeTargetsDTO{{}, expected.expiresAt}));
}

TEST(ProbeRecords, ExitIPKeepsItsTextsAsSent) {
    EXPECT_EQ(decodeData<ExitIPDTO>(kExitIPJSON),
              (ExitIPDTO{"203.0.*.*", "ipv4", dateFromUnixMilliseconds(1'714'518'000'000)}));
    const auto odd = decodeData<ExitIPDTO>(patched(kExitIPJSON, R"([{"op":"replace","path":"/family","value":"IPv4"},
        {"op":"replace","path":"/ip_masked","value":"2001:db8:xxxx::•• "},
        {"op":"replace","path":"/observed_at","value":"2024-04-30T23:00:00.123999+00:00"}])"));
    EXPECT_EQ(odd, (ExitIPDTO{"2001:db8:xxxx::•• ", "IPv4", dateFromUnixMilliseconds(1'714'518'000'123)}))
        << "family is not judged here; extra fraction digits are dropped";
}

TEST(ProbeRecords, EveryFieldIsRequiredAndOneBadTargetFailsTheList) {
    const struct {
        bool exitIP;
        const char* patch;
        Kind kind;
        const char* path;
    } cases[] = {
        {false, R"([{"op":"replace","path":"/targets/1/port","value":"8443"}])", Kind::typeMismatch, "targets[1].port"},
        {false, R"([{"op":"replace","path":"/targets/0/port","value":443.5}])", Kind::typeMismatch, "targets[0].port"},
        {false, R"([{"op":"remove","path":"/targets/0/host"}])", Kind::keyNotFound, "targets[0].host"},
        {false, R"([{"op":"replace","path":"/targets/1/node_id","value":null}])", Kind::valueNotFound,
         "targets[1].nodeId"},
        {false, R"([{"op":"replace","path":"/targets","value":{}}])", Kind::typeMismatch, "targets"},
        {false, R"([{"op":"remove","path":"/expires_at"}])", Kind::keyNotFound, "expiresAt"},
        {true, R"([{"op":"remove","path":"/family"}])", Kind::keyNotFound, "family"},
        {true, R"([{"op":"replace","path":"/ip_masked","value":null}])", Kind::valueNotFound, "ipMasked"},
        {true, R"([{"op":"replace","path":"/observed_at","value":"2024-04-30T23:00:00"}])", Kind::dataCorrupted,
         "observedAt"},
        {true, R"([{"op":"replace","path":"/observed_at","value":1714518000}])", Kind::typeMismatch, "observedAt"},
    };
    for (const auto& entry : cases) {
        const auto error = entry.exitIP ? decodingError<ExitIPDTO>(patched(kExitIPJSON, entry.patch))
                                        : decodingError<ProbeTargetsDTO>(patched(kProbeTargetsJSON, entry.patch));
        ASSERT_TRUE(error.has_value()) << entry.patch << " decoded";
        EXPECT_EQ(error->kind(), entry.kind) << entry.patch << ": " << error->what();
        EXPECT_EQ(error->path(), entry.path) << entry.patch;
    }
}

}  // namespace
}  // namespace qiv
