// The whole connect road over the real tunnel program: the connect use case,
// the development backend's profiles, the system tunnel controller, qiv-tunnel
// and the stand-in core, inside a network namespace pair.
//
// Traffic of the test itself leaves from the near namespace's second address.
// Through the tunnel it reaches the far side from the core's own address (the
// first one); any far event from the second address went beside the tunnel.

#include "VPNSystem/tests/EndToEnd/SystemTunnelRig.h"

#include "DomainKit/DomainError.h"
#include "DomainKit/VPN/ExitIPTarget.h"
#include "DomainKit/VPN/VPNStatusUseCases.h"
#include "TunnelSupport/Payload/TunnelProviderMeta.h"
#include "TestSupport/Netns/HostTestSupport.h"
#include "TestSupport/Netns/LateFarServer.h"
#include "TestSupport/Netns/NetnsTest.h"
#include "TestSupport/Patience.h"
#include "TestSupport/RunTask.h"

#include <QtCore/QEventLoop>
#include <QtCore/QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>

namespace qiv::test {
namespace {

using namespace std::chrono_literals;
using ConnectRoadKind = ConnectStage::Kind;

constexpr const char* tunnelAddress = "172.19.0.1";
constexpr const char* tunnelDNS = "1.1.1.1";  // the profile names no system resolver: the default one

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Lets the event loop run for a while of real time.
void waitReal(std::chrono::milliseconds duration) {
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

std::vector<FarEvent> farEvents() {
    return NetnsTest::context().farEvents();
}

// The far side's record of one HTTP path: the sources it came from.
std::vector<std::string> sourcesOf(const std::string& path) {
    std::vector<std::string> sources;
    for (const auto& event : farEvents()) {
        if (event.kind == "http" && event.detail == path) sources.push_back(event.source);
    }
    return sources;
}

// Every request for `path` came through the core, and there was one at least.
void expectThroughTheCore(const std::string& path) {
    const auto sources = sourcesOf(path);
    EXPECT_FALSE(sources.empty()) << path;
    for (const auto& source : sources) EXPECT_EQ(source, NetnsPair::nearAddress) << path;
}

// Nothing the test sent reached the far side beside the tunnel.
void expectNothingBesideTheTunnel() {
    for (const auto& event : farEvents()) {
        EXPECT_NE(event.source, NetnsPair::nearAltAddress) << event.kind << " " << event.detail;
    }
}

bool tunnelDown(SystemTunnelRig& rig) {
    return rig.programStatus() == VPNStatus::Kind::Disconnected && TunnelHost::tunLinks().empty() &&
           TunnelHost::ruleCount("-4") == 0;
}

std::vector<ConnectRoadKind> kindsOf(const std::vector<ConnectStage>& stages) {
    std::vector<ConnectRoadKind> kinds;
    for (const auto& stage : stages) kinds.push_back(stage.kind());
    return kinds;
}

// The tunnel-profile requests the backend served, in order.
std::vector<nlohmann::json> profileRequests(SystemTunnelRig& rig) {
    std::vector<nlohmann::json> bodies;
    for (const auto& request : rig.backend->requests()) {
        if (request.path == "/app/v1/tunnel/profile") bodies.push_back(nlohmann::json::parse(request.body));
    }
    return bodies;
}

// One operation running in the background; looked at once it is done.
template <class T>
struct Background {
    bool done = false;
    std::optional<T> value;
    std::optional<DomainError> error;
    bool cancelled = false;
    std::chrono::steady_clock::time_point began = std::chrono::steady_clock::now();
    double seconds = 0;

    QCoro::Task<void> run(QCoro::Task<T> task) {
        try {
            value = co_await std::move(task);
        } catch (const CancelledError&) {
            cancelled = true;
        } catch (const DomainError& e) {
            error = e;
        }
        seconds = secondsSince(began);
        done = true;
    }
};

struct Unit {};

QCoro::Task<Unit> connectWith(SystemTunnelController& controller, TunnelProfile profile, Nanoseconds limit) {
    co_await controller.connect(std::move(profile), limit);
    co_return Unit{};
}

TunnelProfile withProbe(TunnelProfile profile, std::string url, std::int64_t timeoutMs) {
    profile.probe = TunnelProfile::ProbeSettings{std::vector<std::string>{std::move(url)}, timeoutMs, 20};
    return profile;
}

TEST(ConnectRoadEndToEnd, ConnectsThenFetchesTheExitIPRenewsWithoutReconnectingAndGoesDown) {
    QIV_RUN_IN_NETNS();
    const std::string resolverBefore = readText("/etc/resolv.conf");
    SystemTunnelRig rig;
    const std::string uid = rig.signIn();

    std::vector<VPNStatus> statuses;
    auto stream = rig.controller->statusStream();
    auto consume = [&]() -> QCoro::Task<void> {
        while (auto status = co_await stream.next()) statuses.push_back(*status);
    };
    auto consuming = consume();

    RecordedInteraction interaction;
    const TunnelProfile profile = runTask((*rig.connect)("user", false, &interaction), 60s);

    // Stages in order: the permission (nothing installed yet), preparing again once it is granted, then the node.
    ASSERT_EQ(kindsOf(interaction.stages),
              (std::vector<ConnectRoadKind>{ConnectRoadKind::Preparing, ConnectRoadKind::AwaitingUser,
                                            ConnectRoadKind::AwaitingUser, ConnectRoadKind::Preparing,
                                            ConnectRoadKind::NodeAssigned}));
    EXPECT_EQ(interaction.stages[1].userStep(), ConnectUserStep::PermissionPrompt);
    EXPECT_EQ(interaction.stages[2].userStep(), ConnectUserStep::SystemPermission);
    EXPECT_EQ(interaction.stages[4].node()->nodeId, "jp-tyo-01");
    EXPECT_EQ(profile.node.nodeId, "jp-tyo-01");
    EXPECT_EQ(profile.accountId, uid);

    EXPECT_TRUE(runTask(rig.controller->currentStatus()).isConnected());
    EXPECT_EQ(rig.programStatus(), VPNStatus::Kind::Connected);
    TunnelHost::expectTunnelled(tunnelAddress, tunnelDNS);
    // The probe passed through the core, which leaves from the first address.
    expectThroughTheCore("/generate_204");
    EXPECT_EQ(httpGet(NetnsPair::farAddress, 80, "/road-connected", 8s, NetnsPair::nearAltAddress), 204);
    EXPECT_EQ(sourcesOf("/road-connected"), std::vector<std::string>{NetnsPair::nearAddress});

    // The exit IP, as the application asks for it with the running tunnel's summary.
    const auto summary = runTask(rig.controller->activeTunnelSummary());
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->nodeId, "jp-tyo-01");
    EXPECT_EQ(summary->accountId, uid);
    EXPECT_EQ(summary->exitIPHost, std::nullopt);
    const ExitIP exit =
        runTask(rig.stack->nodes().fetchExitIP(ExitIPTarget::resolve(summary->exitIPHost, summary->routeType)));
    EXPECT_EQ(exit.ipMasked, "203.0.*.*");

    // The renewal: a new profile in the running tunnel, no new start.
    const auto sequence = rig.lastStartSequence();
    const auto links = TunnelHost::tunLinks();
    const std::size_t statusesBefore = statuses.size();
    EXPECT_EQ(runTask((*rig.renew)(), 30s), RenewTunnelProfileUseCase::Outcome::Renewed);
    EXPECT_EQ(profileRequests(rig).size(), 2u);
    EXPECT_EQ(rig.lastStartSequence(), sequence);
    EXPECT_EQ(TunnelHost::tunLinks(), links);
    EXPECT_EQ(rig.programStatus(), VPNStatus::Kind::Connected);
    for (std::size_t i = statusesBefore; i < statuses.size(); ++i) EXPECT_TRUE(statuses[i].isConnected()) << i;
    const auto renewed = runTask(rig.controller->activeTunnelSummary());
    ASSERT_TRUE(renewed);
    EXPECT_EQ(renewed->generation, summary->generation);
    // Each profile's local expiry rests on the server's clock as the last reply told it, late by that
    // reply's time on the wire: on a busy machine the renewed one can come out a little earlier.
    constexpr double serverClockSlack = 5;
    EXPECT_GE(renewed->remainingSeconds, summary->remainingSeconds - serverClockSlack);
    EXPECT_EQ(httpGet(NetnsPair::farAddress, 80, "/road-renewed", 8s, NetnsPair::nearAltAddress), 204);
    EXPECT_EQ(sourcesOf("/road-renewed"), std::vector<std::string>{NetnsPair::nearAddress});

    // Down, the configuration withdrawn, and confirmed so.
    runTask(rig.controller->disconnectAndRemoveConfiguration(), 30s);
    runTask(rig.guard->confirm(), 30s);
    EXPECT_EQ(rig.programStatus(), VPNStatus::Kind::Disconnected);
    const auto own = runTask(rig.adapters->ownState().readOwn({}));
    ASSERT_TRUE(own && own->providerConfiguration);
    EXPECT_EQ(TunnelProviderMeta::read(own->providerConfiguration), TunnelProviderMeta(2, std::nullopt, std::nullopt));
    EXPECT_EQ(runTask(rig.controller->activeTunnelSummary()), std::nullopt);
    TunnelHost::expectRestored(resolverBefore);
    ASSERT_TRUE(spinUntil([&] { return !statuses.empty() && statuses.back() == VPNStatus::disconnected(); }));

    // Without the tunnel the second address reaches the far side itself: the check above can see a leak.
    EXPECT_EQ(httpGet(NetnsPair::farAddress, 80, "/road-down", 8s, NetnsPair::nearAltAddress), 204);
    EXPECT_EQ(sourcesOf("/road-down"), std::vector<std::string>{NetnsPair::nearAltAddress});
    stream.cancel();
    ASSERT_TRUE(spinUntil([&] { return consuming.isReady(); }));
}

// The application went away with its tunnel up and starts again: its new
// controller knows the tunnel only by what the tunnel program reports. The exit
// IP is not looked up (nothing says where), the signed-in account keeps its
// tunnel, and for another account it is brought down.
TEST(ConnectRoadEndToEnd, ATunnelLeftByAnEarlierRunIsKnownByItsOwnerAndKeptOnlyForIt) {
    QIV_RUN_IN_NETNS();
    SystemTunnelRig rig;
    const std::string uid = rig.signIn();
    RecordedInteraction interaction;
    const TunnelProfile profile = runTask((*rig.connect)("user", false, &interaction), 60s);
    ASSERT_EQ(rig.programStatus(), VPNStatus::Kind::Connected);

    const auto restarted = rig.restartedController();
    const auto summary = runTask(restarted->activeTunnelSummary());
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->nodeId, profile.node.nodeId);
    EXPECT_EQ(summary->accountId, uid);
    EXPECT_GT(summary->remainingSeconds, 0);

    const auto exitLookups = [&] {
        std::size_t count = 0;
        for (const auto& request : rig.backend->requests()) count += request.path == "/app/v1/tunnel/exit-ip";
        return count;
    };
    const std::size_t lookupsBefore = exitLookups();
    EXPECT_EQ(runTask(FetchExitIPUseCase(rig.stack->nodes(), *restarted)()), std::nullopt);
    EXPECT_EQ(exitLookups(), lookupsBefore);

    EXPECT_FALSE(runTask(ReconcileTunnelAccountUseCase(*restarted)(uid)));
    EXPECT_EQ(rig.programStatus(), VPNStatus::Kind::Connected);

    EXPECT_TRUE(runTask(ReconcileTunnelAccountUseCase(*restarted)(std::string("someone-else"))));
    EXPECT_TRUE(spinUntil([&] { return tunnelDown(rig); }, std::chrono::seconds(15)));
}

// The first node's probe never passes: the use case asks again without it and
// connects on the next one.
TEST(ConnectRoadEndToEnd, ANodeWhoseProbeFailsIsLeftOutOfTheRetry) {
    QIV_RUN_IN_NETNS();
    auto options = SystemTunnelRig::Options{};
    options.backend.tunnelProbeByNode["jp-tyo-01"] = {{SystemTunnelRig::silentURL("/never")}, 1000};
    SystemTunnelRig rig(options);
    rig.signIn();

    RecordedInteraction interaction;
    const TunnelProfile profile = runTask((*rig.connect)("user", false, &interaction), 60s);
    EXPECT_EQ(profile.node.nodeId, "hk-hkg-01");
    ASSERT_EQ(kindsOf(interaction.stages),
              (std::vector<ConnectRoadKind>{ConnectRoadKind::Preparing, ConnectRoadKind::AwaitingUser,
                                            ConnectRoadKind::AwaitingUser, ConnectRoadKind::Preparing,
                                            ConnectRoadKind::NodeAssigned, ConnectRoadKind::Retrying,
                                            ConnectRoadKind::NodeAssigned}));
    EXPECT_EQ(interaction.stages[4].node()->nodeId, "jp-tyo-01");
    EXPECT_EQ(interaction.stages[5].attempt(), 1);
    EXPECT_EQ(interaction.stages[5].maxAttempts(), ConnectVPNUseCase::maxRetries);
    EXPECT_EQ(interaction.stages[6].node()->nodeId, "hk-hkg-01");

    const auto requests = profileRequests(rig);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(requests[0].contains("exclude_node_ids") && !requests[0]["exclude_node_ids"].empty());
    EXPECT_EQ(requests[1]["exclude_node_ids"], nlohmann::json({"jp-tyo-01"}));

    EXPECT_EQ(rig.programStatus(), VPNStatus::Kind::Connected);
    EXPECT_EQ(runTask(rig.controller->activeTunnelSummary())->nodeId, "hk-hkg-01");
    expectThroughTheCore("/generate_204");
    runTask(rig.controller->disconnectAndRemoveConfiguration(), 30s);
    runTask(rig.guard->confirm(), 30s);
}

// The program ends the first node's start within milliseconds (its probe
// aims at IPv6, which the tunnel has none of): the application hears of it
// with the status that ends the start, so the failover costs what the
// refusal costs, not the start grace of five seconds.
TEST(ConnectRoadEndToEnd, ANodeTheProgramFailsAtOnceIsLeftWithoutWaitingOutTheStartGrace) {
    QIV_RUN_IN_NETNS();
    auto options = SystemTunnelRig::Options{};
    options.backend.tunnelProbeByNode["jp-tyo-01"] = {{"http://[2001:db8:f::9]/no-ipv6"}, 1000};
    SystemTunnelRig rig(options);
    rig.signIn();
    runTask(rig.controller->requestPermission());

    RecordedInteraction interaction;
    const TunnelProfile profile = runTask((*rig.connect)("user", false, &interaction), 60s);

    EXPECT_EQ(profile.node.nodeId, "hk-hkg-01");
    const auto kinds = kindsOf(interaction.stages);
    const auto assigned = std::find(kinds.begin(), kinds.end(), ConnectRoadKind::NodeAssigned);
    const auto retrying = std::find(assigned, kinds.end(), ConnectRoadKind::Retrying);
    ASSERT_NE(retrying, kinds.end());
    EXPECT_EQ(kinds.back(), ConnectRoadKind::NodeAssigned);
    // From the first node's assignment to its failover: the refusal's time, far below the grace.
    const std::chrono::duration<double> failover = interaction.arrivals[retrying - kinds.begin()] -
                                                   interaction.arrivals[assigned - kinds.begin()];
    EXPECT_LT(failover.count(), 4.0) << "the start grace (5 s) was waited out";
    EXPECT_EQ(rig.programStatus(), VPNStatus::Kind::Connected);
    runTask(rig.controller->disconnectAndRemoveConfiguration(), 30s);
    runTask(rig.guard->confirm(), 30s);
}

// A fresh credential the node does not know yet: the program's own probe is
// rejected, and tried again within the credential grace until the node
// takes it, so the connect succeeds on this node rather than failing it.
TEST(ConnectRoadEndToEnd, AFreshCredentialTheNodeRejectsAtFirstIsProbedAgainWithinItsGrace) {
    QIV_RUN_IN_NETNS();
    SystemTunnelRig rig;
    const std::string uid = rig.signIn();
    runTask(rig.controller->requestPermission());
    TunnelProfile profile = runTask(rig.stack->nodes().fetchTunnelProfile(TunnelRequest::automatic(), uid));
    profile = withProbe(profile, LateFarServer::url(), 1000);  // a grace of 20 s from its issue
    LateFarServer server;

    Background<Unit> attempt;
    auto running = attempt.run(connectWith(*rig.controller, profile, 30s));
    const auto refused = [] {
        for (const auto& event : farEvents()) {
            if (event.kind == "packet" && event.detail.find(" tcp " + std::to_string(LateFarServer::port)) !=
                                              std::string::npos) {
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(spinUntil([&] { return refused() || attempt.done; }, 20s));
    ASSERT_TRUE(server.open());
    ASSERT_TRUE(spinUntil([&] { return attempt.done; }, 30s));

    EXPECT_FALSE(attempt.error) << attempt.error->detail();
    EXPECT_FALSE(attempt.cancelled);
    EXPECT_EQ(rig.programStatus(), VPNStatus::Kind::Connected);
    runTask(rig.controller->disconnectAndRemoveConfiguration(), 30s);
    runTask(rig.guard->confirm(), 30s);
}

// The probe's server takes the connection's packets and never answers: the
// attempt ends with the budget, the tunnel is stopped, and meanwhile nothing
// the test sent went beside the tunnel.
TEST(ConnectRoadEndToEnd, AProbeThatNeverAnswersEndsTheAttemptWithinTheBudgetAndNothingLeaks) {
    QIV_RUN_IN_NETNS();
    const std::string resolverBefore = readText("/etc/resolv.conf");
    // Room for the tunnel to come up before the budget ends: with every suite
    // running on two processors, it took over 12 s. The attempt's wind-down
    // after the budget must still end before the probe's own limit.
    constexpr double budget = 24.0;
    auto options = SystemTunnelRig::Options{};
    // The probe's own limit (its longest) starts with the tunnel and so ends
    // after the budget.
    options.backend.tunnelProbe = {{SystemTunnelRig::silentURL("/never")}, 30000};
    options.totalTimeoutSeconds = budget;
    SystemTunnelRig rig(options);
    rig.signIn();

    Background<TunnelProfile> attempt;
    auto running = attempt.run((*rig.connect)("user", false, nullptr));
    // Either comes: the budget ends the attempt.
    ASSERT_TRUE(spinUntil([&] { return TunnelHost::ruleCount("-4") == 5 || attempt.done; },
                          std::chrono::milliseconds(patienceMs)));
    ASSERT_FALSE(attempt.done) << "ended before its tunnel came up";
    EXPECT_EQ(httpGet(NetnsPair::farAddress, 80, "/road-while-probing", 1500ms, NetnsPair::nearAltAddress), 204);
    EXPECT_EQ(dnsQuery(NetnsPair::farAddress, "road-while-probing.example", 1500ms, NetnsPair::nearAltAddress),
              NetnsPair::farAddress);
    ASSERT_TRUE(spinUntil([&] { return attempt.done; }, std::chrono::milliseconds(patienceMs)));

    ASSERT_TRUE(attempt.error) << (attempt.cancelled ? "cancelled" : "succeeded");
    EXPECT_EQ(attempt.error->kind(), DomainError::Kind::VpnConfigurationFailed);
    EXPECT_EQ(attempt.error->detail(), "连接超时，请稍后重试");
    EXPECT_LE(attempt.seconds, budget + 2.0);
    EXPECT_GE(attempt.seconds, budget - 1.0);
    EXPECT_EQ(profileRequests(rig).size(), 1u) << "a timeout is not a node's failure";
    ASSERT_TRUE(spinUntil([&] { return tunnelDown(rig); }, 20s)) << "the tunnel was not stopped";
    TunnelHost::expectRestored(resolverBefore);

    EXPECT_EQ(sourcesOf("/road-while-probing"), std::vector<std::string>{NetnsPair::nearAddress});
    bool queried = false;
    for (const auto& event : farEvents())
        queried |= event.kind == "dns" && event.detail == "road-while-probing.example";
    EXPECT_TRUE(queried);
    expectNothingBesideTheTunnel();
}

// The controller alone: its time limit runs from the staging to the confirmed
// probe; a probe that fails or stays silent ends the connect with the words
// of its case and the tunnel down.
TEST(ConnectRoadEndToEnd, TheControllersLimitAndProbeFailuresStopTheTunnel) {
    QIV_RUN_IN_NETNS();
    SystemTunnelRig rig;
    const std::string uid = rig.signIn();
    runTask(rig.controller->requestPermission());
    const TunnelProfile fetched = runTask(rig.stack->nodes().fetchTunnelProfile(TunnelRequest::automatic(), uid));

    struct Case {
        const char* name;
        TunnelProfile profile;
        Nanoseconds limit;
        DomainError::Kind kind;
        const char* detail;
        double atLeast;
        double atMost;
    };
    const std::vector<Case> cases = {
        // The program's own probe before it reports the tunnel connected fails
        // first: it ends the tunnel, and the connect fails as the node's failure.
        {"fails", withProbe(fetched, SystemTunnelRig::silentURL("/fails"), 1000), 30s,
         DomainError::Kind::TunnelConnectFailed, "隧道探测未通过：节点无法访问", 1.0, 10.0},
        // The connect's limit runs out first: the tunnel is still connecting.
        {"silent", withProbe(fetched, SystemTunnelRig::silentURL("/silent"), 8000), 5s,
         DomainError::Kind::VpnConfigurationFailed, "连接超时，请稍后重试", 4.5, 7.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto began = std::chrono::steady_clock::now();
        std::optional<DomainError> error;
        try {
            runTask(rig.controller->connect(c.profile, c.limit), 60s);
        } catch (const DomainError& e) {
            error = e;
        }
        const double took = secondsSince(began);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), c.kind);
        EXPECT_EQ(error->detail(), c.detail);
        EXPECT_GE(took, c.atLeast);
        EXPECT_LE(took, c.atMost);
        EXPECT_TRUE(spinUntil([&] { return tunnelDown(rig); }, 20s)) << "the tunnel was not stopped";
    }
}

// A newer attempt takes over while the older one still waits for its probe:
// the older one's stop, late as it is, reaches only its own tunnel.
TEST(ConnectRoadEndToEnd, ASupersededAttemptsLateStopLeavesTheNewerTunnelUp) {
    QIV_RUN_IN_NETNS();
    SystemTunnelRig rig;
    const std::string uid = rig.signIn();
    runTask(rig.controller->requestPermission());
    const TunnelProfile fetched = runTask(rig.stack->nodes().fetchTunnelProfile(TunnelRequest::automatic(), uid));

    // The older attempt's tunnel stays connecting: the program's probe before it reports connected never answers.
    Background<Unit> older;
    auto runningOlder =
        older.run(connectWith(*rig.controller, withProbe(fetched, SystemTunnelRig::silentURL("/older"), 6000), 40s));
    ASSERT_TRUE(spinUntil(
        [&] { return (rig.lastStartSequence() != 0 && TunnelHost::ruleCount("-4") == 5) || older.done; }, 20s));
    ASSERT_FALSE(older.done);
    const auto olderSequence = rig.lastStartSequence();

    runTask(rig.controller->connect(fetched, 30s), 40s);
    const auto newerSequence = rig.lastStartSequence();
    EXPECT_NE(newerSequence, olderSequence);
    ASSERT_TRUE(spinUntil([&] { return older.done; }, 30s));
    EXPECT_TRUE(older.cancelled) << "superseded, not failed";

    // The older attempt has stopped what it took for its tunnel; the newer one's runs on.
    const auto stillUp = [&] {
        return rig.programStatus() == VPNStatus::Kind::Connected &&
               runTask(rig.controller->currentStatus()).isConnected() &&
               httpGet(NetnsPair::farAddress, 80, "/road-newer", 3s, NetnsPair::nearAltAddress) == 204;
    };
    waitReal(1000ms);
    EXPECT_TRUE(stillUp());
    // However late it comes, the older start's stop does not reach the newer tunnel...
    rig.session()->stop(olderSequence);
    waitReal(1500ms);
    EXPECT_TRUE(stillUp());
    // ...while the newer start's own stop does.
    rig.session()->stop(newerSequence);
    EXPECT_TRUE(spinUntil([&] { return tunnelDown(rig); }, 20s));
    for (const auto& source : sourcesOf("/road-newer")) EXPECT_EQ(source, NetnsPair::nearAddress);
}

// The check before an account switch or a quit: bounded, and each failure in its own words.
TEST(ConnectRoadEndToEnd, TheTunnelDownCheckIsBoundedAndSaysWhy) {
    QIV_RUN_IN_NETNS();
    SystemTunnelRig rig;
    rig.signIn();
    runTask((*rig.connect)("user", false, nullptr), 60s);

    const auto failureOf = [](TunnelAuthenticationGuard& guard, double* took) -> std::string {
        const auto began = std::chrono::steady_clock::now();
        std::string detail = "(passed)";
        try {
            runTask(guard.confirm(), 30s);
        } catch (const DomainError& error) {
            EXPECT_EQ(error.kind(), DomainError::Kind::VpnConfigurationFailed);
            detail = error.detail();
        }
        *took = secondsSince(began);
        return detail;
    };
    double took = 0;

    // Still up: the composition's 60 reads with 59 pauses of 0.1 s.
    EXPECT_EQ(failureOf(*rig.guard, &took), TunnelAuthenticationGuard::stillUpText);
    EXPECT_GE(took, 5.8);
    EXPECT_LE(took, 12.0);

    // Down, but the configuration is still handed over: not down enough.
    runTask(rig.controller->disconnect());
    ASSERT_TRUE(spinUntil([&] { return tunnelDown(rig); }, 20s));
    TunnelAuthenticationGuard fewReads(rig.adapters->ownState(), 3, rig.sleeper);
    EXPECT_EQ(failureOf(fewReads, &took), TunnelAuthenticationGuard::stillUpText);

    // Withdrawn: confirmed at the first read.
    runTask(rig.controller->disconnectAndRemoveConfiguration(), 30s);
    EXPECT_EQ(failureOf(*rig.guard, &took), "(passed)");
    EXPECT_LE(took, 1.0);

    // The program gone: it cannot be read, which is said at once.
    rig.program.killHard();
    EXPECT_EQ(failureOf(*rig.guard, &took), TunnelAuthenticationGuard::unreadableText);
    EXPECT_LE(took, std::chrono::duration<double>(TunnelAuthenticationGuard::readLimit).count() + 1.0);
}

}  // namespace
}  // namespace qiv::test
