#include "QivTunnel/Host/CoreProcess.h"
#include "QivTunnel/Host/HostTunnelRunner.h"
#include "TestSupport/ManualClock.h"
#include "TestSupport/Netns/CoreUserTools.h"
#include "TestSupport/Netns/HostTestSupport.h"
#include "TestSupport/Netns/LateFarServer.h"
#include "TestSupport/Netns/NetnsTest.h"
#include "TestSupport/Netns/StandinTunnelConfig.h"
#include "TestSupport/RunTask.h"
#include "TunnelSupport/Payload/TunnelConfigPayload.h"
#include "TunnelSupport/Payload/TunnelConfigTransport.h"
#include "TunnelSupport/Payload/TunnelProviderMeta.h"
#include "VPNKit/Config/SharedTunnelConfigStore.h"
#include "VPNKit/Control/TunnelConnectFlow.h"
#include "VPNKit/Control/TunnelDisconnectMarkerStore.h"
#include "VPNKit/Runtime/TunnelMessage.h"
#include "VPNKit/Runtime/TunnelMessageResponse.h"
#include "VPNKit/Runtime/TunnelProviderError.h"

#include <signal.h>
#include <sys/stat.h>

#include <thread>

#include <QtCore/QProcess>
#include <QtCore/QTimer>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>

#include <gtest/gtest.h>

namespace qiv::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Runs the health monitor's work when the test says so.
class ManualScheduler final : public TunnelHealthScheduling {
public:
    std::shared_ptr<TunnelHealthCancellable> schedule(double, std::function<void()> work) override {
        auto item = std::make_shared<Item>();
        item->work = std::move(work);
        std::lock_guard lock(mutex_);
        items_.push_back(item);
        return item;
    }
    void runPending() {
        std::vector<std::shared_ptr<Item>> due;
        {
            std::lock_guard lock(mutex_);
            due.swap(items_);
        }
        for (const auto& item : due) {
            if (!item->cancelled) item->work();
        }
    }

private:
    struct Item final : TunnelHealthCancellable {
        std::function<void()> work;
        std::atomic<bool> cancelled{false};
        void cancel() override { cancelled = true; }
    };
    std::mutex mutex_;
    std::vector<std::shared_ptr<Item>> items_;
};

SharedTunnelConfig tunnelConfig(const std::string& coreConfiguration, Date now) {
    return standinTunnelConfig(coreConfiguration, now, 1500, NetnsPair::farAddress);
}

// A health check the far side refuses (nothing listens), given up after two refusals.
TunnelHealthCheckParameters refusedHealthCheck() {
    TunnelHealthCheckParameters check;
    check.intervalSec = 15;
    check.url = std::string("http://") + NetnsPair::farAddress + ":81/";
    check.timeoutMs = 1000;
    check.rejectedThreshold = 2;
    return check;
}

constexpr uid_t owner = 1000;

// Where the runner keeps the owner's disconnect marker.
std::filesystem::path markerFolder(const std::filesystem::path& state) {
    return HostTunnelRunner::markerDirectory(state, owner);
}

TunnelStartRequest startRequest(const SharedTunnelConfig& config, Date now) {
    const Bytes payload = TunnelConfigPayload::make(config, now).encoded();
    TunnelStartRequest request;
    request.owner = owner;
    request.configurationId = "vpn-1";
    request.options = TunnelConfigTransport::startOptionsCarrying(payload);
    request.providerConfiguration = TunnelConfigTransport::providerConfiguration(
        TunnelProviderMeta(2, config.configId, TunnelProviderMeta::digest(payload)));
    request.startSequence = 1;
    return request;
}

struct Fixture {
    // Dates (markers, expiry, the credential grace) and the pause between retried probes.
    ManualClock clock{std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now())};
    ManualScheduler scheduler;
    fs::path state = NetnsTest::context().workDir / "state";
    std::unique_ptr<HostTunnelRunner> runner;

    explicit Fixture(std::filesystem::path corePath = coreUserToolPath("qiv-standin-core"), QString sleepBus = {}) {
        fs::create_directories(state);
        // As the service's unit makes it: root's alone.
        fs::permissions(state, fs::perms::owner_all);
        HostTunnelRunner::Options options;
        options.stateDir = state;
        options.corePath = std::move(corePath);
        options.coreUser = testCoreUser;
        options.sleepBusAddress = std::move(sleepBus);
        runner = std::make_unique<HostTunnelRunner>(options, clock, clock, scheduler);
    }

    void start(const std::string& mode) { runTask(runner->start(startRequest(config(mode), clock.now())), 30s); }
    SharedTunnelConfig config(const std::string& mode) const {
        auto config = tunnelConfig(standinConfiguration(mode), clock.now());
        // Room for a freshly started core on a loaded machine (a probe that
        // passes returns at once), and a failing probe that lasts long
        // enough for a test to act while it runs.
        config.probe.timeoutMs = 8000;
        return config;
    }
    TunnelMessageResponse send(TunnelMessage::Kind kind) {
        const auto reply = runTask(runner->handleMessage(TunnelMessage{kind}.encoded()), 30s);
        EXPECT_TRUE(reply.has_value());
        return TunnelMessageResponse::decode(std::span<const std::uint8_t>(reply->data(), reply->size()));
    }
};

// Nothing of the host's state the tunnel makes is left.
void expectHostClean(const fs::path& state) {
    for (const char* family : {"-4", "-6"}) {
        for (const auto& rule : ipJSON(std::string(family) + " rule show")) {
            const int priority = rule["priority"].get<int>();
            EXPECT_TRUE(priority == 0 || priority > 120) << rule;
        }
        EXPECT_TRUE(
            ipJSON(std::string(family) + " route show table " + std::to_string(HostRouting::defaultTable)).empty());
    }
    for (const auto& link : ipJSON("link show"))
        EXPECT_EQ(link["ifname"].get<std::string>().rfind("qiv", 0), std::string::npos);
    EXPECT_EQ(readText("/etc/resolv.conf"), std::string("nameserver ") + NetnsPair::farAddress + "\n");
    EXPECT_FALSE(fs::exists(state / HostJournalStore::fileName));
}

// IPv4 TCP or UDP from the near side's own address: traffic that went
// around the tunnel (the core's own leaves from the other address).
std::vector<FarEvent> leaks() {
    std::vector<FarEvent> found;
    for (const auto& event : NetnsTest::context().farEvents()) {
        if (event.kind == "packet" && event.source == NetnsPair::nearAddress) found.push_back(event);
        if ((event.kind == "http" || event.kind == "dns") && event.source != NetnsPair::nearAltAddress) {
            found.push_back(event);
        }
    }
    return found;
}

// A bus of the test's own inside the namespace, where the login manager's
// sleep signal can be sent from (the session bus may listen on an abstract
// socket of another network namespace).
class HostTunnelRunnerPrivateBus {
public:
    HostTunnelRunnerPrivateBus() {
        const auto socket = NetnsTest::context().workDir / "bus";
        daemon_.start("dbus-daemon", {"--session", "--nofork", "--print-address",
                                      QString::fromStdString("--address=unix:path=" + socket.string())});
        if (daemon_.waitForStarted(5000) && daemon_.waitForReadyRead(5000)) {
            address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        }
    }
    ~HostTunnelRunnerPrivateBus() {
        QDBusConnection::disconnectFromBus(loginManager);
        daemon_.terminate();
        daemon_.waitForFinished(5000);
    }
    const QString& address() const { return address_; }

    // As the login manager: true before the machine sleeps, false once it woke.
    bool prepareForSleep(bool sleeping) {
        QDBusConnection manager = QDBusConnection::connectToBus(address_, loginManager);
        if (!manager.isConnected()) return false;
        manager.registerService("org.freedesktop.login1");
        auto message =
            QDBusMessage::createSignal("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep");
        message.setArguments({sleeping});
        return manager.send(message);
    }

private:
    static constexpr const char* loginManager = "qiv-test-login-manager";
    QProcess daemon_;
    QString address_;
};

TEST(HostTunnelRunnerEndToEnd, ConnectsThroughTheCoreAndLeavesNothingBehind) {
    QIV_RUN_IN_NETNS();
    Fixture f;
    std::vector<TunnelConnectionStatus> seen;
    QObject::connect(f.runner.get(), &TunnelRunner::statusChanged, [&] { seen.push_back(f.runner->status()); });
    f.start("forward");
    ASSERT_EQ(f.runner->status(), TunnelConnectionStatus::Connected)
        << (f.runner->lastDisconnectError() ? f.runner->lastDisconnectError()->description : "");
    EXPECT_EQ(seen, (std::vector{TunnelConnectionStatus::Connecting, TunnelConnectionStatus::Connected}));
    EXPECT_TRUE(f.runner->connectedDate());
    ASSERT_TRUE(f.runner->currentStart());
    EXPECT_EQ(f.runner->currentStart()->configurationId, "vpn-1");
    const std::string link = f.runner->linkName();

    // The link, its address, the rules and the table.
    const auto addresses = ipJSON("addr show dev " + link);
    ASSERT_EQ(addresses.size(), 1u);
    EXPECT_EQ(addresses[0]["mtu"], 1400);
    ASSERT_EQ(addresses[0]["addr_info"].size(), 1u) << addresses;
    EXPECT_EQ(addresses[0]["addr_info"][0]["local"], "172.19.0.1");
    std::set<int> priorities;
    for (const auto& rule : ipJSON("-4 rule show")) priorities.insert(rule["priority"].get<int>());
    for (int p : {100, 105, 106, 110, 120}) EXPECT_TRUE(priorities.count(p)) << p;
    EXPECT_EQ(ipJSON("-4 route show table " + std::to_string(HostRouting::defaultTable))[0]["dev"], link);
    EXPECT_EQ(ipJSON("-6 route show table " + std::to_string(HostRouting::defaultTable))[0]["type"], "unreachable");
    EXPECT_TRUE(fs::exists(f.state / HostJournalStore::fileName));

    // DNS switched (the file is a mount point here: rewritten in place).
    EXPECT_NE(readText("/etc/resolv.conf").find("qiv-tunnel"), std::string::npos);

    // The core: its own user, descriptor 3 the TUN.
    const std::string proc = "/proc/" + std::to_string(f.runner->corePid());
    struct stat status {};
    ASSERT_EQ(::stat(proc.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, CoreProcess::lookUpUser(testCoreUser)->uid);
    EXPECT_EQ(fs::read_symlink(proc + "/fd/3"), "/dev/net/tun");

    // Other processes' traffic and DNS go through the tunnel.
    EXPECT_EQ(httpGet(NetnsPair::farAddress, 80, "/other-process", 5s), 204);
    EXPECT_EQ(dnsQuery("192.0.2.53", "anything.example", 3s), "error:110");  // port 53 into the tunnel, nobody there
    EXPECT_EQ(dnsQuery(NetnsPair::farAddress, "through.example", 5s), NetnsPair::farAddress);

    // Provider messages.
    const auto statusReply = f.send(TunnelMessage::Kind::Status);
    ASSERT_TRUE(std::holds_alternative<TunnelMessageResponse::Status>(statusReply.value));
    const auto& runtime = std::get<TunnelMessageResponse::Status>(statusReply.value).status;
    EXPECT_TRUE(runtime.engineRunning);
    EXPECT_EQ(runtime.nodeId, "test-node");
    const auto probeReply = f.send(TunnelMessage::Kind::Probe);
    ASSERT_TRUE(std::holds_alternative<TunnelMessageResponse::Probe>(probeReply.value));
    EXPECT_TRUE(std::get<TunnelMessageResponse::Probe>(probeReply.value).outcome.isPassed());
    const auto versionReply = f.send(TunnelMessage::Kind::EngineVersion);
    ASSERT_TRUE(std::holds_alternative<TunnelMessageResponse::EngineVersion>(versionReply.value));
    EXPECT_EQ(
        std::get<TunnelMessageResponse::EngineVersion>(versionReply.value).version.rfind("qiv-standin-core 1.0", 0),
        0u);
    // A reload runs the stored configuration on a new core, on the same link.
    const auto firstCore = f.runner->corePid();
    const auto reloadReply = f.send(TunnelMessage::Kind::ReloadConfiguration);
    EXPECT_TRUE(std::holds_alternative<TunnelMessageResponse::Reloaded>(reloadReply.value));
    EXPECT_EQ(f.runner->status(), TunnelConnectionStatus::Connected);
    EXPECT_NE(f.runner->corePid(), firstCore);
    EXPECT_EQ(f.runner->linkName(), link);
    EXPECT_EQ(httpGet(NetnsPair::farAddress, 80, "/after-reload", 8s), 204);
    const auto garbage = runTask(f.runner->handleMessage(Bytes{'{'}), 5s);
    ASSERT_TRUE(garbage);
    EXPECT_TRUE(std::holds_alternative<TunnelMessageResponse::Failure>(
        TunnelMessageResponse::decode(std::span<const std::uint8_t>(garbage->data(), garbage->size())).value));

    runTask(f.runner->stop(), 10s);
    EXPECT_EQ(f.runner->status(), TunnelConnectionStatus::Disconnected);
    EXPECT_FALSE(f.runner->lastDisconnectError());
    EXPECT_FALSE(f.runner->connectedDate());
    expectHostClean(f.state);
    EXPECT_TRUE(leaks().empty()) << leaks().front().kind << " " << leaks().front().source << " "
                                 << leaks().front().detail;
}

// While the probe runs and after it failed, nothing gets out beside the
// tunnel, DNS is never switched, and IPv6 fails at once.
TEST(HostTunnelRunnerEndToEnd, AFailedProbeLeaksNothingAndEndsWithItsError) {
    QIV_RUN_IN_NETNS();
    Fixture f;
    std::atomic<int> during{0};
    std::atomic<int> during6{0};
    std::atomic<bool> connecting{false};
    QObject::connect(f.runner.get(), &TunnelRunner::statusChanged, [&] {
        if (f.runner->status() == TunnelConnectionStatus::Connecting) connecting = true;
    });
    std::thread attempts([&] {
        const auto giveUp = std::chrono::steady_clock::now() + 20s;
        while (!connecting && std::chrono::steady_clock::now() < giveUp) std::this_thread::sleep_for(10ms);
        // Once the tunnel's rules are up the probe runs (and fails after 8 s).
        const auto rulesUp = [] {
            for (const auto& rule : ipJSON("-4 rule show")) {
                if (rule["priority"] == HostRouting::tunnelPriority) return true;
            }
            return false;
        };
        while (!rulesUp() && std::chrono::steady_clock::now() < giveUp) std::this_thread::sleep_for(20ms);
        during = httpGet(NetnsPair::farAddress, 80, "/while-connecting", 1000ms);
        during6 = httpGet(NetnsPair::farAddress6, 80, "/while-connecting6", 1000ms);
    });
    f.start("drop");
    attempts.join();
    EXPECT_EQ(during, -ETIMEDOUT);
    EXPECT_EQ(during6, -EHOSTUNREACH);
    EXPECT_EQ(f.runner->status(), TunnelConnectionStatus::Disconnected);
    ASSERT_TRUE(f.runner->lastDisconnectError());
    EXPECT_EQ(f.runner->lastDisconnectError()->domain, TunnelProviderError::domain);
    EXPECT_EQ(f.runner->lastDisconnectError()->code,
              static_cast<std::int64_t>(TunnelProviderError::Code::NodeUnreachable));
    expectHostClean(f.state);
    EXPECT_TRUE(leaks().empty()) << leaks().front().kind << " " << leaks().front().source << " "
                                 << leaks().front().detail;
}

TEST(HostTunnelRunnerEndToEnd, ARefusedProbeIsAnInvalidConnection) {
    QIV_RUN_IN_NETNS();
    Fixture f;
    f.start("refuse");
    ASSERT_TRUE(f.runner->lastDisconnectError());
    EXPECT_EQ(f.runner->lastDisconnectError()->code,
              static_cast<std::int64_t>(TunnelProviderError::Code::ConnectionInvalid));
    expectHostClean(f.state);
}

// A fresh credential may not have reached the node yet: a rejected probe is
// tried again every 2 s (on the injected sleeper) while the credential is
// within its grace, and the start goes on once the node accepts it.
TEST(HostTunnelRunnerEndToEnd, ARejectedProbeIsTriedAgainWithinTheCredentialGrace) {
    QIV_RUN_IN_NETNS();
    Fixture f;
    auto config = f.config("forward");
    config.probe.urls = {LateFarServer::url()};
    config.probe.credentialGraceSec = 20;
    config.credentialIssuedAt = f.clock.now();
    LateFarServer server;

    auto starting = f.runner->start(startRequest(config, f.clock.now()));
    ASSERT_TRUE(spinUntil([&] { return f.clock.pendingSleepers() == 1 || starting.isReady(); }, 20s));
    ASSERT_FALSE(starting.isReady()) << "the rejection within the grace ended the start";
    EXPECT_EQ(f.runner->status(), TunnelConnectionStatus::Connecting);
    ASSERT_TRUE(server.open());
    f.clock.advance(TunnelConnectFlow::probeRetryInterval);
    ASSERT_TRUE(spinUntil([&] { return starting.isReady(); }, 20s));

    EXPECT_EQ(f.runner->status(), TunnelConnectionStatus::Connected);
    EXPECT_FALSE(f.runner->lastDisconnectError());
    runTask(f.runner->stop());
    expectHostClean(f.state);
}

// Once the grace has passed, or for a credential issued long ago (or a
// document that does not say), a rejection ends the start as before.
TEST(HostTunnelRunnerEndToEnd, ARejectedProbeEndsTheStartOnceTheGraceHasPassed) {
    QIV_RUN_IN_NETNS();
    struct Case {
        const char* name;
        std::optional<std::chrono::seconds> issuedAgo;
        std::int64_t graceSec;
        int retries;
    };
    const std::vector<Case> cases = {
        {"issued now, 5 s of grace: probes at 0, 2, 4 and 6 s", 0s, 5, 3},
        {"issued an hour ago", 1h, 20, 0},
        {"no issue time", std::nullopt, 20, 0},
        {"no grace", 0s, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        auto config = f.config("forward");
        config.probe.urls = {LateFarServer::url()};
        config.probe.credentialGraceSec = c.graceSec;
        if (c.issuedAgo) config.credentialIssuedAt = f.clock.now() - *c.issuedAgo;

        auto starting = f.runner->start(startRequest(config, f.clock.now()));
        int retries = 0;
        while (true) {
            ASSERT_TRUE(spinUntil([&] { return f.clock.pendingSleepers() == 1 || starting.isReady(); }, 20s));
            if (starting.isReady()) break;
            ++retries;
            f.clock.advance(TunnelConnectFlow::probeRetryInterval);
        }

        EXPECT_EQ(retries, c.retries);
        EXPECT_EQ(f.runner->status(), TunnelConnectionStatus::Disconnected);
        ASSERT_TRUE(f.runner->lastDisconnectError());
        EXPECT_EQ(f.runner->lastDisconnectError()->code,
                  static_cast<std::int64_t>(TunnelProviderError::Code::ConnectionInvalid));
        expectHostClean(f.state);
    }
}

// Refused (by the payload's checks, which run the core policy) before
// anything on the host changes.
TEST(HostTunnelRunnerEndToEnd, ACoreConfigurationThePolicyRefusesNeverStarts) {
    QIV_RUN_IN_NETNS();
    Fixture f;
    auto config = f.config("forward");
    config.xrayConfigJSON = R"({"outbounds":[{"protocol":"freedom"}]})";  // no tun inbound
    runTask(f.runner->start(startRequest(config, f.clock.now())), 30s);
    ASSERT_TRUE(f.runner->lastDisconnectError());
    EXPECT_EQ(f.runner->lastDisconnectError()->code,
              static_cast<std::int64_t>(TunnelProviderError::Code::ConfigMissing));
    EXPECT_NE(f.runner->lastDisconnectError()->description.find("tun"), std::string::npos);
    expectHostClean(f.state);
    EXPECT_TRUE(leaks().empty());
}

TEST(HostTunnelRunnerEndToEnd, ACoreThatCannotStartLeavesTheHostAsItWas) {
    QIV_RUN_IN_NETNS();
    Fixture f("/nonexistent/qiv-core");
    f.start("forward");
    EXPECT_EQ(f.runner->status(), TunnelConnectionStatus::Disconnected);
    ASSERT_TRUE(f.runner->lastDisconnectError());
    EXPECT_EQ(f.runner->lastDisconnectError()->code, static_cast<std::int64_t>(TunnelProviderError::Code::EngineStart));
    expectHostClean(f.state);
}

TEST(HostTunnelRunnerEndToEnd, TheCoresExitTearsTheTunnelDown) {
    QIV_RUN_IN_NETNS();
    Fixture f;
    f.start("forward");
    ASSERT_EQ(f.runner->status(), TunnelConnectionStatus::Connected);
    ASSERT_EQ(::kill(static_cast<pid_t>(f.runner->corePid()), SIGKILL), 0);
    ASSERT_TRUE(spinUntil([&] { return f.runner->status() == TunnelConnectionStatus::Disconnected; }, 5s));
    ASSERT_TRUE(f.runner->lastDisconnectError());
    EXPECT_EQ(f.runner->lastDisconnectError()->code, static_cast<std::int64_t>(TunnelProviderError::Code::EngineStart));
    expectHostClean(f.state);
}

// SIGTERM's path: the program tears down at once, even while a start waits
// for its probe; the start then returns without touching anything.
// The probe's own limit is far beyond the test's wait: only the shutdown can
// end the start in time, and it does not wait for the probe.
TEST(HostTunnelRunnerEndToEnd, ShutdownDuringAStartRestoresTheHost) {
    QIV_RUN_IN_NETNS();
    Fixture f;
    bool cleanAtShutdown = false;
    QTimer::singleShot(500, f.runner.get(), [&] {
        EXPECT_EQ(f.runner->status(), TunnelConnectionStatus::Connecting);
        f.runner->shutdown();
        cleanAtShutdown = !fs::exists(f.state / HostJournalStore::fileName) && f.runner->linkName().empty();
    });
    auto config = f.config("drop");
    config.probe.timeoutMs = 30000;  // the longest a probe URL may take
    runTask(f.runner->start(startRequest(config, f.clock.now())), 20s);
    EXPECT_TRUE(cleanAtShutdown);
    EXPECT_EQ(f.runner->status(), TunnelConnectionStatus::Disconnected);
    EXPECT_FALSE(f.runner->lastDisconnectError());
    expectHostClean(f.state);
}

// The health check keeps being refused: the monitor's verdict ends the tunnel,
// and the marker it leaves stops the same configuration from starting again.
TEST(HostTunnelRunnerEndToEnd, AnInvalidVerdictEndsTheTunnelAndBlocksItsRestart) {
    QIV_RUN_IN_NETNS();
    Fixture f;
    auto config = f.config("forward");
    config.healthCheck = refusedHealthCheck();
    runTask(f.runner->start(startRequest(config, f.clock.now())), 30s);
    ASSERT_EQ(f.runner->status(), TunnelConnectionStatus::Connected);
    for (int round = 0; round < 20 && f.runner->status() == TunnelConnectionStatus::Connected; ++round) {
        f.scheduler.runPending();
        spinUntil([&] { return f.runner->status() != TunnelConnectionStatus::Connected; }, 300ms);
    }
    ASSERT_EQ(f.runner->status(), TunnelConnectionStatus::Disconnected);
    ASSERT_TRUE(f.runner->lastDisconnectError());
    EXPECT_EQ(f.runner->lastDisconnectError()->code,
              static_cast<std::int64_t>(TunnelProviderError::Code::ConnectionInvalid));
    EXPECT_TRUE(fs::exists(TunnelDisconnectMarkerStore::fileURL(markerFolder(f.state))));
    expectHostClean(f.state);

    runTask(f.runner->start(startRequest(config, f.clock.now())), 30s);
    EXPECT_EQ(f.runner->status(), TunnelConnectionStatus::Disconnected);
    ASSERT_TRUE(f.runner->lastDisconnectError());
    EXPECT_EQ(f.runner->lastDisconnectError()->code,
              static_cast<std::int64_t>(TunnelProviderError::Code::ConnectionInvalid));
    expectHostClean(f.state);
}

// The application's probe right after the start is answered with the probe
// that let the tunnel up, once and only while that is fresh; any other probe
// request goes through the tunnel again.
TEST(HostTunnelRunnerEndToEnd, TheProbeRightAfterTheStartIsAnsweredWithTheStartsOwn) {
    QIV_RUN_IN_NETNS();
    const auto probesServed = [] {
        std::size_t count = 0;
        for (const auto& event : NetnsTest::context().farEvents())
            count += event.kind == "http" && event.detail == "/generate_204";
        return count;
    };
    struct Case {
        const char* name;
        Nanoseconds after;
        std::size_t newProbes;  // for the first of two requests
    };
    const std::vector<Case> cases = {{"at once", 0s, 0}, {"a second later", 1s, 0}, {"two seconds later", 2s, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.start("forward");
        ASSERT_EQ(f.runner->status(), TunnelConnectionStatus::Connected);
        f.clock.advance(c.after);
        const std::size_t before = probesServed();
        for (std::size_t request = 0; request < 2; ++request) {
            const auto reply = f.send(TunnelMessage::Kind::Probe);
            ASSERT_TRUE(std::holds_alternative<TunnelMessageResponse::Probe>(reply.value));
            EXPECT_TRUE(std::get<TunnelMessageResponse::Probe>(reply.value).outcome.isPassed());
            EXPECT_EQ(probesServed() - before, c.newProbes + request) << "request " << request;
        }
        runTask(f.runner->stop(), 10s);
    }
}

// The counts of the health check start afresh when the machine wakes: a
// refusal before the sleep and one after it are not two in a row.
TEST(HostTunnelRunnerEndToEnd, AWakeFromSleepStartsTheHealthCountsAfresh) {
    QIV_RUN_IN_NETNS();
    HostTunnelRunnerPrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty()) << "no private bus";
    Fixture f(coreUserToolPath("qiv-standin-core"), bus.address());
    auto config = f.config("forward");
    config.healthCheck = refusedHealthCheck();  // two refusals in a row end it
    runTask(f.runner->start(startRequest(config, f.clock.now())), 30s);
    ASSERT_EQ(f.runner->status(), TunnelConnectionStatus::Connected);
    // One check; its refusal comes back within the wait.
    const auto check = [&] {
        f.scheduler.runPending();
        spinUntil([&] { return f.runner->status() != TunnelConnectionStatus::Connected; }, 500ms);
    };

    check();
    ASSERT_EQ(f.runner->status(), TunnelConnectionStatus::Connected);
    ASSERT_TRUE(bus.prepareForSleep(true));
    ASSERT_TRUE(bus.prepareForSleep(false));
    spinUntil([] { return false; }, 300ms);  // the signals' way over the bus
    check();
    EXPECT_EQ(f.runner->status(), TunnelConnectionStatus::Connected) << "the refusal before the sleep still counted";
    check();
    EXPECT_EQ(f.runner->status(), TunnelConnectionStatus::Disconnected) << "two refusals after the wake";
    ASSERT_TRUE(f.runner->lastDisconnectError());
    EXPECT_EQ(f.runner->lastDisconnectError()->code,
              static_cast<std::int64_t>(TunnelProviderError::Code::ConnectionInvalid));
    expectHostClean(f.state);
}

// A verdict goes through the verdict handler: the marker, the teardown with
// the verdict's error, and one notice for the owner (the program's event
// stream carries it to the application).
TEST(HostTunnelRunnerEndToEnd, AnInvalidVerdictHandsOneNoticeToTheOwner) {
    QIV_RUN_IN_NETNS();
    Fixture f;
    std::vector<std::pair<std::string, TunnelHealthNotice>> notices;
    QObject::connect(f.runner.get(), &TunnelRunner::healthNotice,
                     [&](const std::string& identifier, const TunnelHealthNotice& notice) {
                         EXPECT_EQ(f.runner->status(), TunnelConnectionStatus::Disconnected) << "after the teardown";
                         notices.emplace_back(identifier, notice);
                     });
    auto config = f.config("forward");
    config.healthCheck = refusedHealthCheck();
    runTask(f.runner->start(startRequest(config, f.clock.now())), 30s);
    ASSERT_EQ(f.runner->status(), TunnelConnectionStatus::Connected);
    for (int round = 0; round < 20 && f.runner->status() == TunnelConnectionStatus::Connected; ++round) {
        f.scheduler.runPending();
        spinUntil([&] { return f.runner->status() != TunnelConnectionStatus::Connected; }, 300ms);
    }
    ASSERT_EQ(f.runner->status(), TunnelConnectionStatus::Disconnected);
    spinUntil([] { return false; }, 100ms);

    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].first, "com.veltrasso.tunnel.health.invalid");
    EXPECT_EQ(notices[0].second, TunnelHealthVerdicts::notice(TunnelHealthVerdict::Invalid));
    EXPECT_TRUE(fs::exists(TunnelDisconnectMarkerStore::fileURL(markerFolder(f.state))));
    EXPECT_EQ(f.runner->lastDisconnectError()->description,
              TunnelHealthVerdicts::disconnectMessage(TunnelHealthVerdict::Invalid));
}

// An unreachable node is not tried again for a while, judged on the injected
// clock; afterwards the same configuration starts.
TEST(HostTunnelRunnerEndToEnd, AnUnreachableMarkerHoldsTheStartForItsLifetime) {
    QIV_RUN_IN_NETNS();
    Fixture f;
    const auto config = f.config("forward");
    TunnelDisconnectMarkerStore(markerFolder(f.state))
        .save(TunnelDisconnectMarker::make(TunnelDisconnectMarker::Kind::Unreachable, config, f.clock.now()));
    f.clock.advance(std::chrono::seconds(TunnelDisconnectMarker::unreachableLifetime) - std::chrono::seconds(1));
    runTask(f.runner->start(startRequest(config, f.clock.now())), 30s);
    ASSERT_TRUE(f.runner->lastDisconnectError());
    EXPECT_EQ(f.runner->lastDisconnectError()->code,
              static_cast<std::int64_t>(TunnelProviderError::Code::NodeUnreachable));
    expectHostClean(f.state);

    f.clock.advance(std::chrono::seconds(2));
    runTask(f.runner->start(startRequest(config, f.clock.now())), 30s);
    EXPECT_EQ(f.runner->status(), TunnelConnectionStatus::Connected);
    runTask(f.runner->stop(), 10s);
    expectHostClean(f.state);
}

// A start as the shared-file controller makes it: no options, the VPN
// configuration naming the owner's shared folder, whose files are the owner's.
struct SharedFolderStart {
    fs::path directory = NetnsTest::context().workDir / "home" / "shared";
    SharedTunnelConfigStore store{directory};

    void write(const SharedTunnelConfig& config) {
        fs::create_directories(directory);
        ::chmod(directory.c_str(), 0755);
        ::chown(store.fileURL().parent_path().c_str(), ::geteuid(), ::getegid());  // the store writes only its own
        store.save(config);
        for (const auto& path : {directory, store.fileURL().parent_path(), store.fileURL()})
            EXPECT_EQ(::chown(path.c_str(), owner, owner), 0) << path;
    }
    TunnelStartRequest request() const {
        TunnelStartRequest request;
        request.owner = owner;
        request.configurationId = "vpn-2";
        request.providerConfiguration = SharedTunnelConfigStore::providerConfiguration(directory);
        request.startSequence = 2;
        return request;
    }
};

// The owner's file is read at the start and again at the reload, which the
// renewal rewrote: the new profile runs on the same link; a verdict leaves
// its marker beside the file, as the owner's.
TEST(HostTunnelRunnerEndToEnd, AStartWithoutOptionsRunsTheOwnersSharedFileAndReloadsIt) {
    QIV_RUN_IN_NETNS();
    Fixture f;
    SharedFolderStart shared;
    auto config = f.config("forward");
    config.healthCheck = refusedHealthCheck();
    shared.write(config);
    runTask(f.runner->start(shared.request()), 30s);
    ASSERT_EQ(f.runner->status(), TunnelConnectionStatus::Connected)
        << (f.runner->lastDisconnectError() ? f.runner->lastDisconnectError()->description : "");
    EXPECT_EQ(httpGet(NetnsPair::farAddress, 80, "/shared-start", 8s), 204);
    EXPECT_FALSE(fs::exists(HostTunnelRunner::rootStoreDirectory(f.state, owner) / "tunnel-config.json"))
        << "the root store is not this start's";

    config.nodeName = "测试节点 续取";
    config.profileExpiresAt += std::chrono::hours(24);
    shared.write(config);
    const auto firstCore = f.runner->corePid();
    EXPECT_TRUE(std::holds_alternative<TunnelMessageResponse::Reloaded>(
        f.send(TunnelMessage::Kind::ReloadConfiguration).value));
    EXPECT_NE(f.runner->corePid(), firstCore);
    const auto status = f.send(TunnelMessage::Kind::Status);
    ASSERT_TRUE(std::holds_alternative<TunnelMessageResponse::Status>(status.value));
    EXPECT_EQ(std::get<TunnelMessageResponse::Status>(status.value).status.nodeName, "测试节点 续取");
    EXPECT_EQ(httpGet(NetnsPair::farAddress, 80, "/after-reload", 8s), 204);

    // A reload that finds the folder spoiled answers why and keeps the tunnel.
    ::chmod(shared.directory.c_str(), 0777);
    const auto refused = f.send(TunnelMessage::Kind::ReloadConfiguration);
    ASSERT_TRUE(std::holds_alternative<TunnelMessageResponse::Failure>(refused.value));
    EXPECT_NE(std::get<TunnelMessageResponse::Failure>(refused.value).reason.find("其他用户写入"), std::string::npos);
    EXPECT_EQ(f.runner->status(), TunnelConnectionStatus::Connected);
    ::chmod(shared.directory.c_str(), 0755);

    // The health check keeps being refused: its verdict ends the tunnel.
    for (int round = 0; round < 20 && f.runner->status() == TunnelConnectionStatus::Connected; ++round) {
        f.scheduler.runPending();
        spinUntil([&] { return f.runner->status() != TunnelConnectionStatus::Connected; }, 300ms);
    }
    ASSERT_EQ(f.runner->status(), TunnelConnectionStatus::Disconnected);
    EXPECT_EQ(f.runner->lastDisconnectError()->code,
              static_cast<std::int64_t>(TunnelProviderError::Code::ConnectionInvalid));
    struct stat marker {};
    ASSERT_EQ(::lstat(shared.store.markerFileURL().c_str(), &marker), 0) << "the marker is beside the file";
    EXPECT_EQ(marker.st_uid, owner);
    EXPECT_EQ(marker.st_mode & 07777, 0600u);
    EXPECT_FALSE(fs::exists(TunnelDisconnectMarkerStore::fileURL(markerFolder(f.state))));
    expectHostClean(f.state);

    // It holds the same configuration back; the owner's removal clears it.
    runTask(f.runner->start(shared.request()), 30s);
    EXPECT_EQ(f.runner->lastDisconnectError()->code,
              static_cast<std::int64_t>(TunnelProviderError::Code::ConnectionInvalid));
    shared.store.remove();
    EXPECT_FALSE(fs::exists(shared.store.markerFileURL()));
    expectHostClean(f.state);
}

// A DNS server text that is no address (here with lines of its own for the
// resolver file) refuses the start before the host changes. The payload's
// checks refuse it on the way in; a shared file has only the runner's.
TEST(HostTunnelRunnerEndToEnd, ADNSServerThatIsNoAddressNeverStarts) {
    QIV_RUN_IN_NETNS();
    Fixture f;
    SharedFolderStart shared;
    auto config = f.config("forward");
    config.network.dnsServers = {NetnsPair::farAddress,
                                 std::string(NetnsPair::farAddress) + "\nsearch attacker.example"};
    shared.write(config);
    runTask(f.runner->start(shared.request()), 30s);
    EXPECT_EQ(f.runner->status(), TunnelConnectionStatus::Disconnected);
    ASSERT_TRUE(f.runner->lastDisconnectError());
    EXPECT_EQ(f.runner->lastDisconnectError()->code,
              static_cast<std::int64_t>(TunnelProviderError::Code::NetworkSettings));
    EXPECT_NE(f.runner->lastDisconnectError()->description.find("DNS"), std::string::npos);
    EXPECT_EQ(f.runner->lastDisconnectError()->description.find("attacker"), std::string::npos);
    expectHostClean(f.state);
}

// Refused before anything on the host changes, with the reason for the user.
TEST(HostTunnelRunnerEndToEnd, AnUnsafeOrUnusableSharedFolderNeverStarts) {
    QIV_RUN_IN_NETNS();
    Fixture f;
    const struct {
        const char* name;
        std::function<void(SharedFolderStart&, SharedTunnelConfig&)> spoil;
        TunnelProviderError::Code code;
        const char* reason;
    } cases[] = {
        {"file is a link",
         [](SharedFolderStart& s, SharedTunnelConfig&) {
             const fs::path elsewhere = s.directory.parent_path() / "elsewhere.json";
             fs::rename(s.store.fileURL(), elsewhere);
             fs::create_symlink(elsewhere, s.store.fileURL());
         },
         TunnelProviderError::Code::ConfigMissing, "符号链接"},
        {"file of another user",
         [](SharedFolderStart& s, SharedTunnelConfig&) { ::chown(s.store.fileURL().c_str(), 0, 0); },
         TunnelProviderError::Code::ConfigMissing, "不属于该用户"},
        {"directory writable by all",
         [](SharedFolderStart& s, SharedTunnelConfig&) { ::chmod(s.directory.c_str(), 0777); },
         TunnelProviderError::Code::ConfigMissing, "其他用户写入"},
        {"file oversized",
         [](SharedFolderStart& s, SharedTunnelConfig&) { fs::resize_file(s.store.fileURL(), 3 * 1024 * 1024); },
         TunnelProviderError::Code::ConfigMissing, "过大"},
        {"file corrupted",
         [](SharedFolderStart& s, SharedTunnelConfig&) { std::ofstream(s.store.fileURL(), std::ios::trunc) << "{"; },
         TunnelProviderError::Code::ConfigMissing, "已损坏"},
        {"relative directory", [](SharedFolderStart& s, SharedTunnelConfig&) { s.directory = "home/shared"; },
         TunnelProviderError::Code::ConfigMissing, "目录无效"},
        {"core configuration the policy refuses",
         [](SharedFolderStart& s, SharedTunnelConfig& c) {
             c.xrayConfigJSON = R"({"outbounds":[{"protocol":"freedom"}]})";
             s.write(c);
         },
         TunnelProviderError::Code::ConfigMissing, "tun"},
        {"a marker of a retired node",
         [](SharedFolderStart& s, SharedTunnelConfig& c) {
             std::ofstream(s.store.markerFileURL())
                 << TunnelDisconnectMarker::make(TunnelDisconnectMarker::Kind::Retired, c, c.createdAt).encoded();
             ::chmod(s.store.markerFileURL().c_str(), 0600);
             ::chown(s.store.markerFileURL().c_str(), owner, owner);
         },
         TunnelProviderError::Code::NodeRetired, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SharedFolderStart shared;
        auto config = f.config("forward");
        shared.write(config);
        c.spoil(shared, config);
        runTask(f.runner->start(shared.request()), 30s);
        EXPECT_EQ(f.runner->status(), TunnelConnectionStatus::Disconnected);
        ASSERT_TRUE(f.runner->lastDisconnectError());
        EXPECT_EQ(f.runner->lastDisconnectError()->code, static_cast<std::int64_t>(c.code));
        EXPECT_NE(f.runner->lastDisconnectError()->description.find(c.reason), std::string::npos)
            << f.runner->lastDisconnectError()->description;
        expectHostClean(f.state);
        fs::remove_all(shared.store.fileURL().parent_path().parent_path().parent_path());
    }
}

}  // namespace
}  // namespace qiv::test
