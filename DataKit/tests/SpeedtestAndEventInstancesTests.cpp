#include "APIClientTestSupport.h"

#include "DataKit/API/Endpoints/SpeedtestEndpoints.h"
#include "DataKit/API/Endpoints/TelemetryEndpoints.h"
#include "DataKit/Mappings/AccountServiceMappings.h"
#include "TestSupport/RunTask.h"

namespace qiv {
namespace {

using test::APIClientFixture;
using test::runTask;

// The speed-test plan and the telemetry upload through the one conditional send.
TEST_F(APIClientFixture, SpeedtestPlanInstance) {
    signIn("A1");
    const nlohmann::json server = {{"id", "s1"},
                                   {"name", "东京"},
                                   {"region", "apac"},
                                   {"country_code", "JP"},
                                   {"download_url", "https://st.example.com/down"},
                                   {"upload_url", "https://st.example.com/up"},
                                   {"ping_url", "https://st.example.com/ping"},
                                   {"token", "t"}};
    transport.enqueue(envelope(0, {{"download_sec", 10},
                                   {"upload_sec", 10},
                                   {"max_bytes", 5000000000LL},
                                   {"loss_packets", 50},
                                   {"expires_at", "2030-01-01T00:00:00.000Z"},
                                   {"servers", {server}}}));
    const SpeedtestServerListDTO plan = runTask(client.send(APIEndpoints::getSpeedtestServers("n1", "global")));
    EXPECT_EQ(plan.maxBytes, 5000000000LL);
    ASSERT_EQ(plan.servers.size(), 1u);
    EXPECT_EQ(toDomain(plan).servers.size(), 1u);
    const HTTPRequest sent = transport.requests().at(0);
    EXPECT_EQ(sent.method, "GET");
    EXPECT_EQ(sent.url.path(), QStringLiteral("/base/app/v1/speedtest/servers"));
    EXPECT_EQ(sent.url.query(), QStringLiteral("node_id=n1&routing_mode=global"));
    EXPECT_EQ(sent.header("Authorization"), "Bearer A1");
}

TEST_F(APIClientFixture, EventBatchInstanceIsBoundToTheAccount) {
    signIn("A1", "u1");
    TelemetryEvent event("e1", TelemetryEvent::EventType::AppLaunch, clock.now(), std::nullopt,
                         {{"trigger", TelemetryEvent::PropValue(std::string("login"))}});
    EventBatchDTO batch{{fromDomain(event, std::string("session-1"))}};
    transport.enqueue(envelope(0, {{"accepted", 1}, {"rejected", 0}}));
    const EventBatchResultDTO result = runTask(client.send(APIEndpoints::postEvents(batch, "u1")));
    EXPECT_EQ(result, (EventBatchResultDTO{1, 0}));
    const auto body = nlohmann::json::parse(*transport.requests().at(0).body);
    EXPECT_EQ(body["events"][0]["session_id"], "session-1");
    EXPECT_EQ(body["events"][0]["type"], "app_launch");
    EXPECT_EQ(body["events"][0]["props"]["trigger"], "login");

    // Bound to the account: another account's session sends nothing.
    signIn("B1", "u2");
    EXPECT_THROW(runTask(client.send(APIEndpoints::postEvents(batch, "u1"))), DomainError);
    EXPECT_EQ(transport.requestCount(), 1u);
}

}  // namespace
}  // namespace qiv
