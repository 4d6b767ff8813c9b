#include "DataKit/Records/TunnelRequestRecords.h"

#include "DataKit/API/Endpoint.h"

#include <gtest/gtest.h>

namespace qiv {
namespace {

using Strings = std::vector<std::string>;
using Hints = std::vector<LatencyHintDTO>;

TEST(TunnelRequestRecords, BodiesAreCompactSortedAndWithoutNulls) {
    const struct {
        const char* name;
        TunnelProfileRequestDTO body;
        const char* json;
    } cases[] = {
        {"pinned", {"pinned", std::nullopt, std::nullopt, std::nullopt, std::nullopt}, R"({"mode":"pinned"})"},
        {"auto, nothing else", {"auto", std::nullopt, std::nullopt, std::nullopt, std::nullopt}, R"({"mode":"auto"})"},
        {"auto with an exclusion and a hint",
         {"auto", Strings{"node-a"}, Hints{{"node-b", 42}}, std::nullopt, std::nullopt},
         R"({"exclude_node_ids":["node-a"],"latency_hints":[{"node_id":"node-b","rtt_ms":42}],"mode":"auto"})"},
        {"hints only, in the given order",
         {"auto", std::nullopt, Hints{{"n-2", 7}, {"n-1", 9'000'000'000}}, std::nullopt, std::nullopt},
         R"({"latency_hints":[{"node_id":"n-2","rtt_ms":7},{"node_id":"n-1","rtt_ms":9000000000}],"mode":"auto"})"},
        {"exclusions only",
         {"auto", Strings{"z", "a"}, std::nullopt, std::nullopt, std::nullopt},
         R"({"exclude_node_ids":["z","a"],"mode":"auto"})"},
        {"slash unescaped",
         {"auto", Strings{"hk/01"}, Hints{{"sg/02", 3}}, std::nullopt, std::nullopt},
         R"({"exclude_node_ids":["hk/01"],"latency_hints":[{"node_id":"sg/02","rtt_ms":3}],"mode":"auto"})"},
        {"failover members sort before the hints",
         {"auto", std::nullopt, Hints{{"n", 1}}, 3, "standby"},
         R"({"failover_mode":"standby","failover_version":3,"latency_hints":[{"node_id":"n","rtt_ms":1}],"mode":"auto"})"},
        {"a present empty list is still written",
         {"auto", Strings{}, Hints{}, std::nullopt, std::nullopt},
         R"({"exclude_node_ids":[],"latency_hints":[],"mode":"auto"})"},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(JSONCoding::encode(entry.body, /*snakeCaseKeys=*/true), entry.json) << entry.name;
    }
}

TEST(TunnelRequestRecords, EndpointBodyWritesTheSameBytes) {
    const TunnelProfileRequestDTO body{"auto", Strings{"node-a"}, Hints{{"node-b", 42}}, std::nullopt, std::nullopt};
    EXPECT_EQ(EndpointBody::of(body).encode(/*snakeCaseKeys=*/true), JSONCoding::encode(body, true));
}

TEST(TunnelRequestRecords, EqualityCoversEveryMember) {
    const TunnelProfileRequestDTO body{"auto", Strings{"a"}, Hints{{"b", 1}}, std::nullopt, std::nullopt};
    auto other = body;
    EXPECT_EQ(body, other);
    other.latencyHints = Hints{{"b", 2}};
    EXPECT_NE(body, other);
    other = body;
    other.excludeNodeIds = Strings{};
    EXPECT_NE(body, other) << "an empty list is not an absent one";
}

}  // namespace
}  // namespace qiv
