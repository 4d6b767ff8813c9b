#include "DomainKit/DomainError.h"
#include "VPNSystem/Manager/TunnelProgramManagerStore.h"
#include "VPNSystem/Program/ManagerOwnTunnelStateReader.h"
#include "VPNSystem/Program/TunnelProgramManagementPort.h"
#include "VPNSystem/Status/TunnelAuthenticationGuard.h"
#include "QivTunnel/tests/Service/ServiceHarness.h"

#include <unistd.h>

namespace qiv {
namespace {

using namespace std::chrono_literals;
using Kind = VPNStatus::Kind;
using Status = TunnelConnectionStatus;
using test::runTask;
using test::ServiceHarness;
using test::spinUntil;

const std::string managerOwnTunnelStateReaderBundle = "com.veltrasso.qiv.tunnel";
const nlohmann::json naming = {{"com.veltrasso.tunnel-meta", {{"formatVersion", 2}, {"configId", "c-1"}}}};
const nlohmann::json withdrawn = {{"com.veltrasso.tunnel-meta", {{"formatVersion", 2}}}};

TEST(ManagerOwnTunnelStateReader, MapsEveryConnectionStatus) {
    const std::vector<std::pair<Status, Kind>> cases = {
        {Status::Invalid, Kind::Invalid},         {Status::Disconnected, Kind::Disconnected},
        {Status::Connecting, Kind::Connecting},   {Status::Connected, Kind::Connected},
        {Status::Reasserting, Kind::Reasserting}, {Status::Disconnecting, Kind::Disconnecting},
    };
    for (const auto& [status, kind] : cases) {
        EXPECT_EQ(ManagerOwnTunnelStateReader::kindOf(status), kind) << static_cast<int>(status);
    }
}

// The tunnel-down check over the reader, the manager store and a real
// tunnel program service in-process.
class ManagerOwnTunnelStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.temp.valid());
        h.start();
    }

    std::string saveOwn(const nlohmann::json& configuration) {
        auto handle = runTask(store.save(std::nullopt, configuration));
        return std::dynamic_pointer_cast<TunnelProgramManagerHandle>(handle)->configuration().identifier;
    }

    std::optional<DomainError> confirmFailure(TunnelAuthenticationGuard& guard) {
        try {
            runTask(guard.confirm());
        } catch (const DomainError& error) {
            return error;
        }
        return std::nullopt;
    }

    ServiceHarness h;
    TunnelServiceClient client{{.runFolder = h.temp.path() / "run", .serverUid = ::geteuid()}, h.clock};
    TunnelProgramManagementPort port{client, h.clock};
    TunnelProgramManagerStore store{port, h.clock, managerOwnTunnelStateReaderBundle, "Qiv 浏览器"};
    ManagerOwnTunnelStateReader reader{store};
};

TEST_F(ManagerOwnTunnelStateTest, ReadsTheOwnConfigurationsStatusAndProviderConfiguration) {
    EXPECT_EQ(runTask(reader.readOwn({})), std::nullopt);
    const std::string id = saveOwn(naming);
    EXPECT_EQ(runTask(reader.readOwn({})), (OwnTunnelState{Kind::Disconnected, naming}));

    runTask(port.start(id, {}));
    ASSERT_TRUE(spinUntil([&] { return h.runner.status() == Status::Connected; }));
    EXPECT_EQ(runTask(reader.readOwn({})), (OwnTunnelState{Kind::Connected, naming}));

    CancelSource cancelled;
    cancelled.cancel();
    EXPECT_THROW(runTask(reader.readOwn(cancelled.token())), CancelledError);
}

TEST_F(ManagerOwnTunnelStateTest, TheGuardConfirmsATunnelThatIsDownAndWithdrawn) {
    int pauses = 0;
    TunnelAuthenticationGuard guard(reader, 5, h.clock, [&](CancelToken) -> QCoro::Task<void> {
        ++pauses;
        co_return;
    });
    runTask(guard.confirm());  // nothing saved: down at the first read
    EXPECT_EQ(pauses, 0);

    saveOwn(withdrawn);
    runTask(guard.confirm());
    EXPECT_EQ(pauses, 0);
}

TEST_F(ManagerOwnTunnelStateTest, TheGuardWaitsUntilTheTunnelIsStoppedAndTheConfigurationWithdrawn) {
    const std::string id = saveOwn(naming);
    const std::uint64_t sequence = runTask(port.start(id, {}));
    ASSERT_TRUE(spinUntil([&] { return h.runner.status() == Status::Connected; }));

    // While it reads, the controller stops the tunnel, then withdraws the configuration id.
    int pauses = 0;
    TunnelAuthenticationGuard guard(reader, 10, h.clock, [&](CancelToken) -> QCoro::Task<void> {
        ++pauses;
        if (pauses == 1) {
            co_await port.stop(id, sequence);
            while ((co_await port.loadAll()).at(0).status.status != Status::Disconnected) {}
        }
        if (pauses == 3) co_await store.save(std::nullopt, withdrawn);
    });
    runTask(guard.confirm());
    EXPECT_EQ(pauses, 3) << "down on the fourth read, once both held";
}

TEST_F(ManagerOwnTunnelStateTest, TheGuardGivesUpOnATunnelThatStaysUpOrAProgramThatIsGone) {
    const std::string id = saveOwn(withdrawn);
    runTask(port.start(id, {}));
    ASSERT_TRUE(spinUntil([&] { return h.runner.status() == Status::Connected; }));
    int pauses = 0;
    TunnelAuthenticationGuard guard(reader, 3, h.clock, [&](CancelToken) -> QCoro::Task<void> {
        ++pauses;
        co_return;
    });
    EXPECT_EQ(confirmFailure(guard), DomainError::vpnConfigurationFailed(TunnelAuthenticationGuard::stillUpText));
    EXPECT_EQ(pauses, 2);

    runTask(h.service->shutdown());
    h.service.reset();
    pauses = 0;
    EXPECT_EQ(confirmFailure(guard), DomainError::vpnConfigurationFailed(TunnelAuthenticationGuard::unreadableText));
    EXPECT_EQ(pauses, 0) << "an unreadable state fails at once";

    // The program comes back; the client's resubscription, waiting on the
    // injected clock, ends instead of being left asleep.
    h.start();
    ASSERT_TRUE(spinUntil([&] { return h.clock.pendingSleepers() > 0; }));
    h.clock.advance(2s);
    EXPECT_TRUE(spinUntil([&] { return h.clock.pendingSleepers() == 0; }));
    EXPECT_EQ(runTask(reader.readOwn({})), (OwnTunnelState{Kind::Disconnected, withdrawn}));
}

}  // namespace
}  // namespace qiv
