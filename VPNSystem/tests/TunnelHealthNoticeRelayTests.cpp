#include "VPNSystem/Notifications/TunnelHealthNoticeRelay.h"

#include "QivTunnel/Client/TunnelServiceClient.h"
#include "QivTunnel/Protocol/TunnelProtocol.h"
#include "QivTunnel/tests/Service/ServiceHarness.h"
#include "TestSupport/LogCapture.h"

#include <unistd.h>

#include <stdexcept>

namespace qiv {
namespace {

using namespace std::chrono_literals;
using test::runTask;
using test::ServiceHarness;
using test::spinUntil;

// A tunnel program service in-process with a running (scripted) tunnel of
// this user, and the application's side over the real socket.
class TunnelHealthNoticeRelayTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.temp.valid());
        h.start();
        owner = h.connect();
        const std::string identifier = ServiceHarness::saveConfiguration(*owner);
        owner->result(TunnelProtocol::Op::start, ServiceHarness::withIdentifier(identifier));
        ASSERT_TRUE(spinUntil([&] { return h.runner.status() == TunnelConnectionStatus::Connected; }));
    }

    ServiceHarness h;
    std::unique_ptr<test::RawClient> owner;
    TunnelServiceClient client{{.runFolder = h.temp.path() / "run", .serverUid = ::geteuid()}, h.clock};
};

TEST_F(TunnelHealthNoticeRelayTest, TheProgramsNoticeReachesTheDeliveryOnceAndAFailureIsLogged) {
    std::vector<std::pair<std::string, TunnelHealthNotice>> delivered;
    bool refuse = false;
    TunnelHealthNoticeRelay relay(client, [&](std::string identifier, TunnelHealthNotice notice) -> QCoro::Task<void> {
        delivered.emplace_back(std::move(identifier), std::move(notice));
        if (refuse) throw std::runtime_error("通知服务拒绝");
        co_return;
    });
    runTask(relay.start());

    const TunnelHealthNotice notice{"连接已失效，请打开 App", "当前连接无法访问网络，已为你断开。请重新连接。"};
    Q_EMIT h.runner.healthNotice("com.veltrasso.tunnel.health.invalid", notice);
    ASSERT_TRUE(spinUntil([&] { return !delivered.empty(); }));
    spinUntil([] { return false; }, 50ms);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].first, "com.veltrasso.tunnel.health.invalid");
    EXPECT_EQ(delivered[0].second, notice);

    test::LogCapture log;
    refuse = true;
    Q_EMIT h.runner.healthNotice("com.veltrasso.tunnel.health.invalid", notice);
    ASSERT_TRUE(spinUntil([&] { return log.contains("发送连接失效通知失败：通知服务拒绝"); }));
    EXPECT_EQ(delivered.size(), 2u);
}

// Without a subscription the program sends no events at all.
TEST_F(TunnelHealthNoticeRelayTest, NothingArrivesBeforeTheRelayStarts) {
    int delivered = 0;
    TunnelHealthNoticeRelay relay(client, [&](std::string, TunnelHealthNotice) -> QCoro::Task<void> {
        ++delivered;
        co_return;
    });
    runTask(client.loadAll());  // connected, not subscribed
    Q_EMIT h.runner.healthNotice("com.veltrasso.tunnel.health.invalid", TunnelHealthNotice{"标题", "正文"});
    spinUntil([] { return false; }, 100ms);
    EXPECT_EQ(delivered, 0);
}

}  // namespace
}  // namespace qiv
