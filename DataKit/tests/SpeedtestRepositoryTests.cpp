#include "APIClientTestSupport.h"

#include "DataKit/Repositories/SpeedtestRepositoryImpl.h"
#include "TestSupport/RunTask.h"

namespace qiv {
namespace {

using test::APIClientFixture;
using test::errorKindOf;
using test::runTask;

nlohmann::json speedtestRepositoryServer(std::string id, std::string base) {
    return {{"id", id},
            {"name", "东京"},
            {"region", "apac"},
            {"country_code", "JP"},
            {"download_url", base + "/down"},
            {"upload_url", base + "/up"},
            {"ping_url", base + "/ping"},
            {"udp_echo", {{"host", "echo.example.com"}, {"port", 7}}},
            {"token", "tok-" + id},
            {"udp_key", "key-" + id}};
}

HTTPReply speedtestRepositoryPlan(std::vector<nlohmann::json> servers) {
    return APIClientFixture::envelope(0, {{"download_sec", 10},
                                          {"upload_sec", 8},
                                          {"max_bytes", 5000000000LL},
                                          {"loss_packets", 50},
                                          {"expires_at", "2030-01-01T00:00:00.000Z"},
                                          {"servers", servers}});
}

struct SpeedtestRepositoryTest : APIClientFixture {
    SpeedtestRepositoryImpl repository{client};
};

TEST_F(SpeedtestRepositoryTest, PlanComesBackWholeAndInOrder) {
    signIn("A1");
    transport.enqueue(speedtestRepositoryPlan({speedtestRepositoryServer("s2", "https://b.example.com"),
                                               speedtestRepositoryServer("s1", "https://a.example.com")}));
    const SpeedtestServerList list = runTask(repository.fetchServers("n1", "global"));
    EXPECT_EQ(list.downloadSec, 10);
    EXPECT_EQ(list.uploadSec, 8);
    EXPECT_EQ(list.maxBytes, 5000000000LL);
    EXPECT_EQ(list.lossPackets, 50);
    EXPECT_EQ(list.expiresAt, dateFromUnixMilliseconds(1'893'456'000'000));
    ASSERT_EQ(list.servers.size(), 2u);
    EXPECT_EQ(list.servers[0].id, "s2");
    EXPECT_EQ(list.servers[1].id, "s1");
    EXPECT_EQ(list.servers[0].downloadURL, QUrl(QStringLiteral("https://b.example.com/down")));
    EXPECT_EQ(list.servers[0].token, "tok-s2");
    EXPECT_EQ(list.servers[0].udpKey, "key-s2");
    EXPECT_EQ(list.servers[0].udpEcho, (SpeedtestUDPEcho{"echo.example.com", 7}));

    const HTTPRequest sent = transport.requests().at(0);
    EXPECT_EQ(sent.method, "GET");
    EXPECT_EQ(sent.url.path(), QStringLiteral("/base/app/v1/speedtest/servers"));
    EXPECT_EQ(sent.url.query(), QStringLiteral("node_id=n1&routing_mode=global"));
}

TEST_F(SpeedtestRepositoryTest, QueryItemsOnlyWhenGiven) {
    signIn("A1");
    const std::vector<std::tuple<std::optional<std::string>, std::optional<std::string>, QString>> cases = {
        {std::nullopt, std::nullopt, QString()},
        {"n1", std::nullopt, QStringLiteral("node_id=n1")},
        {std::nullopt, "rule", QStringLiteral("routing_mode=rule")},
    };
    for (const auto& [node, mode, query] : cases) {
        transport.enqueue(speedtestRepositoryPlan({}));
        EXPECT_TRUE(runTask(repository.fetchServers(node, mode)).servers.empty());
        EXPECT_EQ(transport.requests().back().url.query(), query);
    }
}

// A plan is used whole or not at all: one server whose addresses may not carry
// its token, or do not parse, refuses the plan.
TEST_F(SpeedtestRepositoryTest, UnusablePlansAreRefusedWhole) {
    signIn("A1");
    auto unparsable = speedtestRepositoryServer("bad", "https://a.example.com");
    unparsable["upload_url"] = "https://exa mple.com/up";
    const std::vector<std::pair<const char*, HTTPReply>> cases = {
        {"clear-text address", speedtestRepositoryPlan({speedtestRepositoryServer("ok", "https://a.example.com"),
                                                        speedtestRepositoryServer("bad", "http://b.example.com")})},
        {"address with credentials",
         speedtestRepositoryPlan({speedtestRepositoryServer("bad", "https://user:pw@b.example.com")})},
        {"unparsable address",
         speedtestRepositoryPlan({speedtestRepositoryServer("ok", "https://a.example.com"), unparsable})},
        {"not modified", HTTPReply{304, {}, ""}},
    };
    for (const auto& [name, reply] : cases) {
        SCOPED_TRACE(name);
        transport.enqueue(reply);
        EXPECT_EQ(errorKindOf([&] { runTask(repository.fetchServers("n1", std::nullopt)); }),
                  DomainError::Kind::Decoding);
    }
}

TEST_F(SpeedtestRepositoryTest, ClientFailuresPassUnchanged) {
    signIn("A1");
    transport.enqueue(failure(3301));
    const auto fromServer = errorKindOf([&] { runTask(repository.fetchServers("n1", std::nullopt)); });
    transport.enqueueError(TransportError(TransportError::Kind::CannotConnect, "refused"));
    const auto fromNetwork = errorKindOf([&] { runTask(repository.fetchServers("n1", std::nullopt)); });
    EXPECT_TRUE(fromServer.has_value());
    EXPECT_NE(fromServer, DomainError::Kind::Decoding);
    EXPECT_EQ(fromNetwork, DomainError::Kind::Network);
}

}  // namespace
}  // namespace qiv
