#include "TestSupport/LogCapture.h"
#include "TestSupport/RunTask.h"
#include "VPNKit/Control/TunnelDisconnectMarkerStore.h"
#include "VPNKit/Runtime/TunnelProviderError.h"
#include "VPNSystem/tests/SharedFileRoadTestFixture.h"

#include <gtest/gtest.h>

#include <fstream>

namespace qiv {
namespace {

using namespace std::chrono_literals;
using test::Attempt;
using test::otherBundle;
using test::ownBundle;
using test::ProviderFixture;
using test::record;
using test::runConnect;
using test::runTask;
using Status = TunnelConnectionStatus;
namespace fs = std::filesystem;

// A fixture whose tunnel is up on f.profile() (account "acc-42").
struct Connected : ProviderFixture {
    Connected() {
        tunnelComesUp();
        Attempt attempt;
        auto task = runConnect(controller, profile(), {}, &attempt);
        EXPECT_TRUE(attempt.done && !attempt.error);
        port.messages.clear();
    }
    SharedTunnelConfig stored() { return SharedTunnelConfigStore(folder.path()).load(); }
};

// Own configuration only

TEST(SharedFileRoadController, AnotherProgramsConfigurationIsNeverTakenOver) {
    ProviderFixture f;
    const auto foreign = record("x", otherBundle, Status::Connected);
    f.port.records = {foreign};
    EXPECT_FALSE(runTask(f.controller->hasPermission()));
    EXPECT_EQ(runTask(f.controller->currentStatus()), VPNStatus::invalid()) << "not our tunnel";
    EXPECT_EQ(runTask(f.controller->lastDisconnectReason()), std::nullopt);
    EXPECT_FALSE(runTask(f.controller->updateActiveProfile(f.profile(), 0)));

    runTask(f.controller->requestPermission());
    ASSERT_EQ(f.port.records.size(), 2u);
    EXPECT_EQ(f.port.records[0], foreign) << "left exactly as it was";
    const auto& ours = f.port.records[1];
    EXPECT_EQ(ours.configuration.identifier, "cfg-1");
    EXPECT_EQ(ours.configuration.protocolConfiguration.providerBundleIdentifier, ownBundle);
    EXPECT_EQ(ours.configuration.protocolConfiguration.serverAddress, SharedFileVPNController::localizedDescription);
    EXPECT_TRUE(runTask(f.controller->hasPermission()));
    EXPECT_EQ(f.port.count("remove"), 0u);
}

TEST(SharedFileRoadController, TheFirstOwnConfigurationIsKeptAndLaterOnesAreRemovedEvenWhenARemovalFails) {
    ProviderFixture f;
    f.port.records = {record("x", otherBundle), record("a", ownBundle), record("b", ownBundle), record("c", ownBundle)};
    f.port.failRemove = {"b"};
    runTask(f.controller->requestPermission());
    EXPECT_EQ(f.port.count("remove b"), 1u);
    EXPECT_EQ(f.port.count("remove c"), 1u);
    EXPECT_EQ(f.port.count("remove x"), 0u);
    ASSERT_EQ(f.port.saved.size(), 1u);
    EXPECT_EQ(f.port.saved[0].identifier, "a");
    EXPECT_EQ(f.port.saved[0].protocolConfiguration.providerConfiguration,
              (nlohmann::json{{SharedTunnelConfigStore::providerConfigurationKey, f.folder.path().string()}}))
        << "the whole provider configuration names the shared folder for the tunnel program";
    EXPECT_EQ(SharedTunnelConfigStore::directoryIn(f.port.saved[0].protocolConfiguration.providerConfiguration),
              f.folder.path());
    EXPECT_TRUE(f.port.saved[0].enabled);
}

// The tunnel program finds the file by the saved entry and takes only an
// absolute path without "." or ".." in it.
TEST(SharedFileRoadController, TheSavedEntryNamesTheSharedFolderAbsolutely) {
    ProviderFixture f;
    const auto controller =
        SharedFileVPNController::make({f.port, f.clock, f.clock, [&f] { return f.clock.now(); }}, ownBundle,
                                      "state/../shared", XrayConfigBuilder::LogLevel::Warning);
    runTask(controller->requestPermission());
    ASSERT_EQ(f.port.saved.size(), 1u);
    EXPECT_EQ(SharedTunnelConfigStore::directoryIn(f.port.saved[0].protocolConfiguration.providerConfiguration),
              fs::current_path() / "shared");
    EXPECT_EQ(controller->configStore().fileURL(), fs::current_path() / "shared" / "tunnel" / "shared-config.json");
}

TEST(SharedFileRoadController, PermissionFailuresAreMappedAndAFailedLoadMeansNoPermission) {
    ProviderFixture f;
    f.port.saveError = TunnelManagerError(TunnelManagerError::ConfigurationReadWriteFailed, "x");
    try {
        runTask(f.controller->requestPermission());
        ADD_FAILURE() << "expected a failure";
    } catch (const DomainError& error) {
        EXPECT_EQ(error, DomainError::vpnPermissionDenied());
    }
    f.port.failLoad = true;
    EXPECT_FALSE(runTask(f.controller->hasPermission()));
    EXPECT_EQ(runTask(f.controller->currentStatus()), VPNStatus::invalid());
}

// Renewal

TEST(SharedFileRoadController, ARenewalIsWrittenOnlyForTheRunningTunnelOfTheSameGenerationAndAccount) {
    enum class Setup { None, Connecting, GenerationBehind, FileMissing, FileCorrupt, NoAccount, OtherAccount };
    const struct {
        const char* name;
        Setup setup;
    } cases[] = {
        {"tunnel still connecting", Setup::Connecting}, {"a disconnect happened meanwhile", Setup::GenerationBehind},
        {"no stored file", Setup::FileMissing},         {"stored file unreadable", Setup::FileCorrupt},
        {"profile without account", Setup::NoAccount},  {"another account", Setup::OtherAccount},
    };
    for (const auto& c : cases) {
        Connected f;
        TunnelProfile renewed = f.profile();
        renewed.node.name = "东京 续取";
        std::int64_t generation = f.controller->generation();
        switch (c.setup) {
            case Setup::None: break;
            case Setup::Connecting: f.port.publish("cfg-1", Status::Connecting); break;
            case Setup::GenerationBehind:
                runTask(f.controller->disconnect());
                f.port.publish("cfg-1", Status::Connected, f.clock.now());
                break;
            case Setup::FileMissing: fs::remove(f.controller->configStore().fileURL()); break;
            case Setup::FileCorrupt: {
                std::ofstream(f.controller->configStore().fileURL()) << "{not json";
                break;
            }
            case Setup::NoAccount: renewed.accountId.reset(); break;
            case Setup::OtherAccount: renewed.accountId = "acc-7"; break;
        }
        const auto before =
            fs::exists(f.controller->configStore().fileURL())
                ? std::optional<fs::file_time_type>(fs::last_write_time(f.controller->configStore().fileURL()))
                : std::nullopt;
        test::LogCapture log;
        EXPECT_FALSE(runTask(f.controller->updateActiveProfile(renewed, generation))) << c.name;
        EXPECT_TRUE(log.contains(QStringLiteral("放弃写回续取的连接配置"))) << c.name;
        EXPECT_TRUE(f.port.messages.empty()) << c.name << ": no reload asked";
        if (c.setup == Setup::Connecting || c.setup == Setup::NoAccount || c.setup == Setup::OtherAccount) {
            EXPECT_EQ(f.stored().nodeName, f.profile().node.name) << c.name << ": nothing written";
        }
        if (before) {
            EXPECT_EQ(fs::last_write_time(f.controller->configStore().fileURL()), *before) << c.name;
        }
    }
}

TEST(SharedFileRoadController, ARenewalWithoutAnyOwnConfigurationReadsNothingAndReturnsFalse) {
    ProviderFixture f;
    SharedTunnelConfigStore(f.folder.path())
        .save(SharedTunnelConfig::fromProfile(f.profile(), "{}", f.clock.now() + 1h, f.clock.now(),
                                              SharedTunnelConfig::makeConfigId()));
    test::LogCapture log;
    EXPECT_FALSE(runTask(f.controller->updateActiveProfile(f.profile(), 0)));
    EXPECT_FALSE(log.contains(QStringLiteral("放弃写回续取的连接配置"))) << "the guard was never reached";
    EXPECT_EQ(f.port.calls, std::vector<std::string>{"loadAll"});
}

TEST(SharedFileRoadController, ARenewalKeepsTheConfigurationIdAndIsTrueWhateverTheReloadReply) {
    const struct {
        const char* name;
        std::optional<TunnelMessageResponse> reply;  // none: the tunnel never answers
        bool warned;
    } cases[] = {
        {"reloaded", TunnelMessageResponse{TunnelMessageResponse::Reloaded{}}, false},
        {"failure", TunnelMessageResponse::failure("读不到配置"), true},
        {"no answer", std::nullopt, true},
    };
    for (const auto& c : cases) {
        Connected f;
        const std::string configId = f.stored().configId;
        if (c.reply) {
            f.port.replyWith(*c.reply);
        } else {
            f.port.answer = nullptr;
        }
        TunnelProfile renewed = f.profile();
        renewed.node.name = "东京 续取";
        renewed.exitIPHost = "exit.example.org";
        test::LogCapture log;
        bool result = false;
        bool done = false;
        auto renew = [](std::shared_ptr<SharedFileVPNController> controller, TunnelProfile profile,
                        std::int64_t generation, bool* out, bool* finished) -> QCoro::Task<void> {
            *out = co_await controller->updateActiveProfile(std::move(profile), generation);
            *finished = true;
        };
        auto task = renew(f.controller, renewed, f.controller->generation(), &result, &done);
        if (!c.reply) {
            f.clock.advance(9900ms);
            EXPECT_FALSE(done) << c.name;
            f.clock.advance(100ms);
        }
        ASSERT_TRUE(done) << c.name;
        EXPECT_TRUE(result) << c.name;
        EXPECT_EQ(f.port.messages, std::vector<TunnelMessage::Kind>{TunnelMessage::Kind::ReloadConfiguration})
            << c.name;
        EXPECT_EQ(f.stored().configId, configId) << c.name;
        EXPECT_EQ(f.stored().nodeName, "东京 续取") << c.name;
        EXPECT_EQ(log.contains(QStringLiteral("扩展未确认重新加载配置")), c.warned) << c.name;
        EXPECT_EQ(f.controller->generation(), 1) << c.name << ": a renewal supersedes nothing";
        EXPECT_EQ(runTask(f.controller->activeTunnelSummary())->exitIPHost, "exit.example.org") << c.name;
    }
}

// Summary and reason

TEST(SharedFileRoadController, TheSummaryComesFromTheFileAndItsOwnExitContextOnly) {
    Connected f;
    TunnelProfile expired = f.profile();
    expired.expiresAt = f.serverNow() - 30s;
    runTask(f.controller->disconnect());
    auto summary = runTask(f.controller->activeTunnelSummary());
    ASSERT_TRUE(summary) << "a summary outlives a disconnect";
    EXPECT_EQ(summary->generation, 2);
    EXPECT_EQ(summary->accountId, "acc-42");

    // Written by someone else: no exit context of that id.
    SharedTunnelConfigStore(f.folder.path())
        .save(SharedTunnelConfig::fromProfile(expired, "{}", f.clock.now() - 30s, f.clock.now(), "other-id"));
    summary = runTask(f.controller->activeTunnelSummary());
    ASSERT_TRUE(summary);
    EXPECT_NEAR(summary->remainingSeconds, -30, 0.01) << "not clamped";
    EXPECT_EQ(summary->exitIPHost, std::nullopt);
    EXPECT_EQ(summary->routeType, RouteType::Unknown);
    EXPECT_FALSE(summary->ipv6Tunneled);
}

TEST(SharedFileRoadController, TheLastDisconnectReasonIsReadFromTheOwnConfigurationOnly) {
    ProviderFixture f;
    f.port.lastError =
        TunnelSystemError{TunnelProviderError::domain,
                          static_cast<std::int64_t>(TunnelProviderError::Code::NodeRetired), "节点下线", nullptr};
    EXPECT_EQ(runTask(f.controller->lastDisconnectReason()), std::nullopt);
    EXPECT_EQ(f.port.count("lastError"), 0u) << "no configuration: nothing fetched";
    f.port.records = {record("a", ownBundle)};
    EXPECT_EQ(runTask(f.controller->lastDisconnectReason()), TunnelDisconnectReason::nodeRetired());
    EXPECT_EQ(f.port.count("lastError a"), 1u);
}

// Status

TEST(SharedFileRoadController, TheOwnConfigurationIsLoadedOnceAndThenServedFromTheCache) {
    ProviderFixture f;
    f.port.records = {record("a", ownBundle, Status::Connected)};
    for (int read = 0; read < 3; ++read) {
        EXPECT_TRUE(runTask(f.controller->currentStatus()).isConnected()) << read;
    }
    EXPECT_EQ(f.port.count("loadAll"), 1u) << "a cache hit must not give the cached configuration away";
}

TEST(SharedFileRoadController, TheStatusStreamReportsTheOwnTunnelOnlyCurrentFirst) {
    ProviderFixture f;
    f.port.records = {record("x", otherBundle, Status::Connected), record("a", ownBundle, Status::Disconnected)};
    EXPECT_EQ(runTask(f.controller->currentStatus()), VPNStatus::disconnected());
    auto stream = f.controller->statusStream();
    EXPECT_EQ(runTask(stream.next()), VPNStatus::disconnected());
    f.port.publish("x", Status::Disconnecting);
    f.port.publish("a", Status::Connecting);
    const Date up = f.clock.now();
    f.port.publish("x", Status::Disconnected);
    f.port.publish("a", Status::Connected, up);
    f.port.publish("a", Status::Connected);  // no date from the program: the local time
    EXPECT_EQ(runTask(stream.next()), VPNStatus::connecting()) << "the other program's change is not ours";
    EXPECT_EQ(runTask(stream.next()), VPNStatus::connected(up));
    f.clock.advance(5s);
    f.port.publish("a", Status::Connected);
    (void)runTask(stream.next());
    EXPECT_EQ(runTask(stream.next()), VPNStatus::connected(f.clock.now()));
    EXPECT_EQ(runTask(f.controller->currentStatus()), VPNStatus::connected(f.clock.now()));

    const auto before = f.port.liveStreams("a");
    stream.cancel();
    EXPECT_EQ(f.port.liveStreams("a"), before - 1) << "ending the consumer ends the program's stream";
}

TEST(SharedFileRoadController, TheStatusStreamKeepsTheNewestEightForASlowConsumer) {
    ProviderFixture f;
    f.port.records = {record("a", ownBundle, Status::Disconnected)};
    auto stream = f.controller->statusStream();
    const Status cycle[] = {Status::Connecting, Status::Reasserting, Status::Disconnecting, Status::Disconnected};
    std::vector<VPNStatus> sent;
    for (int i = 0; i < 12; ++i) {
        f.port.publish("a", cycle[i % 4]);
        sent.push_back(SharedFileVPNController::map({cycle[i % 4], std::nullopt}, f.clock.now()));
    }
    std::vector<VPNStatus> read;
    for (int i = 0; i < 8; ++i) read.push_back(*runTask(stream.next()));
    EXPECT_EQ(read, std::vector<VPNStatus>(sent.end() - 8, sent.end()));
    f.port.publish("a", Status::Connecting);
    EXPECT_EQ(runTask(stream.next()), VPNStatus::connecting()) << "nothing older was left behind";
    stream.cancel();
}

TEST(SharedFileRoadController, AStreamOpenedBeforeAnyOwnConfigurationFollowsTheOneSavedLater) {
    ProviderFixture f;
    f.port.records = {record("x", otherBundle, Status::Connected)};
    auto stream = f.controller->statusStream();
    EXPECT_EQ(runTask(stream.next()), VPNStatus::invalid());
    runTask(f.controller->requestPermission());
    EXPECT_EQ(runTask(stream.next()), VPNStatus::disconnected()) << "the new configuration's current status";
    f.port.publish("cfg-1", Status::Connecting);
    EXPECT_EQ(runTask(stream.next()), VPNStatus::connecting());
    stream.cancel();
    EXPECT_EQ(f.port.liveStreams("cfg-1"), 1u) << "only the cached configuration's own watch is left";
}

TEST(SharedFileRoadController, AStreamEndsWithItsController) {
    ProviderFixture f;
    f.port.records = {record("a", ownBundle)};
    auto stream = f.controller->statusStream();
    EXPECT_EQ(runTask(stream.next()), VPNStatus::disconnected());
    f.controller.reset();
    f.port.publish("a", Status::Connecting);
    EXPECT_EQ(runTask(stream.next()), std::nullopt);
    EXPECT_EQ(f.port.liveStreams("a"), 0u);
}

TEST(SharedFileRoadController, AStreamStillWaitingForAnOwnConfigurationEndsWithItsController) {
    ProviderFixture f;
    auto stream = f.controller->statusStream();
    EXPECT_EQ(runTask(stream.next()), VPNStatus::invalid());
    f.controller.reset();
    EXPECT_EQ(runTask(stream.next()), std::nullopt);
}

// Disconnect

TEST(SharedFileRoadController, DisconnectStopsTheTunnelAndKeepsTheFile) {
    Connected f;
    runTask(f.controller->disconnect());
    EXPECT_EQ(f.port.count("stop cfg-1 any"), 1u);
    EXPECT_EQ(f.controller->generation(), 2);
    EXPECT_TRUE(fs::exists(f.controller->configStore().fileURL()));
}

TEST(SharedFileRoadController, RemovalDeletesTheFileAndMarkerButKeepsTheVPNConfiguration) {
    Connected f;
    TunnelDisconnectMarkerStore markers(f.folder.path());
    TunnelDisconnectMarker marker;
    marker.configId = f.stored().configId;
    marker.writtenAt = f.clock.now();
    markers.save(marker);
    ASSERT_TRUE(fs::exists(f.controller->configStore().markerFileURL()));
    test::LogCapture log;
    runTask(f.controller->disconnectAndRemoveConfiguration());
    EXPECT_FALSE(fs::exists(f.controller->configStore().fileURL()));
    EXPECT_FALSE(fs::exists(f.controller->configStore().markerFileURL()));
    EXPECT_EQ(f.port.count("stop cfg-1 any"), 1u);
    EXPECT_EQ(f.port.count("remove"), 0u);
    EXPECT_EQ(f.port.records.size(), 1u) << "the VPN configuration stays saved";
    EXPECT_EQ(runTask(f.controller->activeTunnelSummary()), std::nullopt);
    EXPECT_TRUE(log.contains(QStringLiteral("已删除共享连接配置并断开")));
}

TEST(SharedFileRoadController, RemovalWithoutAnyConfigurationStillRemovesTheFile) {
    ProviderFixture f;
    SharedTunnelConfigStore(f.folder.path())
        .save(SharedTunnelConfig::fromProfile(f.profile(), "{}", f.clock.now() + 1h, f.clock.now(),
                                              SharedTunnelConfig::makeConfigId()));
    test::LogCapture log;
    runTask(f.controller->disconnectAndRemoveConfiguration());
    EXPECT_FALSE(fs::exists(f.controller->configStore().fileURL()));
    EXPECT_EQ(f.port.count("stop"), 0u);
    EXPECT_EQ(f.controller->generation(), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("已删除共享连接配置并断开")));
}

}  // namespace
}  // namespace qiv
