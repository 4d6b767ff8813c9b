#include "DataKit/Stack/DataStack.h"

#include "DataStackTestBackend.h"

#include "CoreKit/InMemorySecureStore.h"
#include "DataKit/Repositories/TelemetryRepositoryImpl.h"
#include "DomainKit/Retry/TaskRetryScheduler.h"
#include "DomainKit/tests/AccountFakes.h"
#include "TestSupport/Data/ScriptedHTTPTransport.h"
#include "TestSupport/ManualClock.h"
#include "TestSupport/RunTask.h"
#include "TestSupport/ScriptedSecureStore.h"
#include "TestSupport/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace qiv {
namespace {

using namespace std::chrono_literals;
using test::runTask;
using test::spinUntil;

struct DataStackNoProber final : LatencyProbing {
    QCoro::Task<std::vector<LatencyHint>> probeLatency(std::vector<ProbeTarget>) override { co_return {}; }
};

AppEnvironment environment() {
    return AppEnvironment{QUrl(QStringLiteral("https://api.example.com")), "com.example.qiv", "1.2.3", 10203};
}

// Lets the event loop run for a moment: for checking that nothing happens.
void settle() {
    spinUntil([] { return false; }, std::chrono::milliseconds(20));
}

// One stack over a scripted transport answered by the test backend, an
// in-memory secret store and a manual clock.
struct DataStackTest : ::testing::Test {
    test::ManualClock clock;
    test::DataStackTestBackend backend{[this] { return clock.now(); }};
    test::ScriptedHTTPTransport transport;
    InMemorySecureStore secure;
    test::TemporaryFolder folder;
    DataStackNoProber prober;
    TaskRetryScheduler retries{clock};
    std::unique_ptr<DataStack> stack = make(secure);

    DataStackTest() {
        transport.setHandler([this](const HTTPRequest& request) {
            const auto a = backend.answer(request.method, request.url.path().toStdString(), request.body.value_or(""),
                                          request.header("If-None-Match"));
            return HTTPReply{a.status, a.headers, a.body};
        });
    }
    ~DataStackTest() override {
        if (stack) runTask(stack->stopBackgroundTasks());
    }

    std::unique_ptr<DataStack> make(SecureStore& store) {
        return std::make_unique<DataStack>(environment(), store, transport, folder.path() / "config",
                                           DeviceMetaDTO{"Model", "6.1"}, prober, retries, clock, clock);
    }
    std::optional<std::string> accountOf(DataStack& s) { return runTask(s.currentAccountId()()); }
};

TEST_F(DataStackTest, ClientIsConfiguredForTheApplication) {
    const APIClientConfiguration& c = stack->client().configuration();
    EXPECT_EQ(c.baseURL, QUrl(QStringLiteral("https://api.example.com")));
    EXPECT_EQ(c.platform, "macos");
    EXPECT_EQ(c.appVersion, "1.2.3");
    EXPECT_EQ(c.appBuild, 10203);
    EXPECT_EQ(c.osVersion, "6.1");
    EXPECT_EQ(c.timeoutInterval, 20);
    EXPECT_EQ(c.proactiveRefreshLeeway, 30);
    EXPECT_EQ(c.deviceCacheTTL, 10);
    EXPECT_EQ(c.pendingDeletionMaxAge, 86400);
    EXPECT_EQ(stack->configCacheFile(), folder.path() / "config" / "config-snapshot.json");
    // Building touched neither the secret store nor the disk.
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "config"));
    EXPECT_EQ(transport.requestCount(), 0u);
}

// A session saved through one repository is what every other part sees.
TEST_F(DataStackTest, EveryPartSharesTheOneSessionStore) {
    EXPECT_EQ(accountOf(*stack), std::nullopt);
    EXPECT_EQ(runTask(stack->auth().signInWithDevice()).profile.uid, "u1");
    EXPECT_EQ(accountOf(*stack), "u1");
    EXPECT_EQ(runTask(stack->account().currentAccountId()), "u1");
    EXPECT_TRUE(runTask(stack->auth().hasSession()));

    runTask(stack->pinnedScopeCache().save("u1", PinnedScope{PinScope::Node, "n1", std::nullopt, std::nullopt}));
    EXPECT_TRUE(stack->sessionStore().cachedPinnedScope("u1").has_value());

    // The data-sharing store follows the signed-in account.
    runTask(stack->dataSharingConsents().write({DataSharingConsent::AI}));
    EXPECT_EQ(runTask(stack->dataSharingConsents().read("u1")), std::set<DataSharingConsent>{DataSharingConsent::AI});

    // The server's clock is the local one corrected by the offset the client keeps.
    stack->timeOffset().update(ServerTimeOffset::milliseconds(clock.now() - 2min));
    EXPECT_EQ(stack->serverNow()(), clock.now() - 2min);
}

TEST_F(DataStackTest, CurrentAccountIsTheStoredIdThenTheProfile) {
    const UserProfileDTO profile{"profile-uid", std::nullopt, std::nullopt, false, "active", clock.now(), std::nullopt};
    struct Case {
        const char* name;
        std::optional<StoredSession> session;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"both", StoredSession("A", clock.now() + 1h, "R", clock.now() + 2h, profile, std::string("stored")), "stored"},
        {"profile only", StoredSession("A", clock.now() + 1h, "R", clock.now() + 2h, profile), "profile-uid"},
        {"neither", StoredSession("A", clock.now() + 1h, "R", clock.now() + 2h), std::nullopt},
        {"no session", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InMemorySecureStore store;
        auto s = make(store);
        if (c.session) s->sessionStore().save(*c.session);
        EXPECT_EQ(accountOf(*s), c.expected);
    }
}

TEST_F(DataStackTest, EachStackHasItsOwnTelemetrySession) {
    auto second = make(secure);
    const std::string& id = stack->telemetrySessionId();
    EXPECT_EQ(id.size(), 36u);
    EXPECT_EQ(id, QString::fromStdString(id).toLower().toStdString());
    EXPECT_NE(id, second->telemetrySessionId());
}

// Two bundles of account use cases drive the one set of repositories, the
// one session-event hub and the server's clock.
TEST_F(DataStackTest, AccountServicesShareTheStacksRepositories) {
    test::ScriptedVPNController vpn{clock};
    const AccountServices first = stack->accountServices(vpn);
    const AccountServices second = stack->accountServices(vpn);

    EXPECT_EQ(runTask(first.continueWithNewAccount()).uid, "u1");
    EXPECT_EQ(accountOf(*stack), "u1");
    EXPECT_EQ(runTask(second.loadProfile()).uid, "u1") << "the second bundle sees the first one's session";

    std::vector<SessionInvalidationReason> emitted;
    const auto subscription =
        stack->sessionEvents().subscribe([&](SessionInvalidationReason reason) { emitted.push_back(reason); });
    EXPECT_EQ(first.sessionEvents, &stack->sessionEvents());
    runTask(second.logout());
    EXPECT_EQ(backend.logouts(), 1);
    EXPECT_EQ(accountOf(*stack), std::nullopt);
    EXPECT_FALSE(runTask(stack->auth().hasSession()));
    EXPECT_TRUE(spinUntil([&] { return !emitted.empty(); })) << "the logout reached the stack's hub";

    // The bundle's clock is the server's: an hour ahead once a reply said so.
    stack->timeOffset().update(ServerTimeOffset::milliseconds(clock.now() + 1h));
    ASSERT_NE(first.clock, nullptr);
    EXPECT_EQ(first.clock->now(), clock.now() + 1h);
    EXPECT_EQ(second.clock->now(), stack->serverNow()());
}

TEST_F(DataStackTest, CacheFolderOfTheApplication) {
    EXPECT_EQ(DataStack::configCacheDirectory("/home/u/.local/share", "com.example.qiv"),
              std::filesystem::path("/home/u/.local/share/com.example.qiv/config"));
    EXPECT_EQ(DataStack::configCacheDirectory("", "com.example.qiv"),
              std::filesystem::temp_directory_path() / "com.example.qiv" / "config");
}

// Flush and consent retries run on the injected clock, and stopping ends
// them; the remote configuration is never polled.
TEST_F(DataStackTest, BackgroundWorkRunsOnTheClockUntilStopped) {
    runTask(stack->auth().signInWithDevice());
    stack->startBackgroundTasks();
    // Only the flush sleeps; nothing asks for the configuration.
    ASSERT_TRUE(spinUntil([&] { return clock.pendingSleepers() == 1; }));
    EXPECT_EQ(backend.count("GET /app/v1/config"), 0u);
    EXPECT_TRUE(stack->backgroundTasksRunning());

    // The first flush waits the interval held at the start (the default 30 s,
    // nothing fetched); after a refresh the server's 10 s hold.
    const auto track = [this](const char* id) {
        runTask(stack->telemetry().track(
            TelemetryEvent(id, TelemetryEvent::EventType::AppLaunch, clock.now(), std::nullopt, {})));
    };
    track("e1");
    clock.advance(30s);
    ASSERT_TRUE(spinUntil([&] { return backend.eventIds().size() == 1; }));
    ASSERT_TRUE(spinUntil([&] { return clock.pendingSleepers() == 1; }));
    runTask(stack->config().refresh());
    EXPECT_EQ(backend.count("GET /app/v1/config"), 1u);
    track("e2");
    clock.advance(30s);
    ASSERT_TRUE(spinUntil([&] { return backend.eventIds().size() == 2; }));
    ASSERT_TRUE(spinUntil([&] { return clock.pendingSleepers() == 1; }));
    track("e3");
    clock.advance(9s);
    settle();
    EXPECT_EQ(backend.eventIds().size(), 2u);
    clock.advance(1s);
    ASSERT_TRUE(spinUntil([&] { return backend.eventIds().size() == 3; }));

    runTask(stack->stopBackgroundTasks());
    EXPECT_FALSE(stack->backgroundTasksRunning());
    EXPECT_EQ(clock.pendingSleepers(), 0u);
    const std::size_t before = transport.requestCount();
    track("e4");
    clock.advance(3600s);
    settle();
    EXPECT_EQ(transport.requestCount(), before);

    // It can be started again.
    stack->startBackgroundTasks();
    EXPECT_TRUE(stack->backgroundTasksRunning());
    ASSERT_TRUE(spinUntil([&] { return clock.pendingSleepers() == 1; }));
}

// However long the application runs, the background work never fetches the
// configuration: not at its start, not at the server's refresh interval.
TEST_F(DataStackTest, BackgroundWorkNeverPollsTheConfiguration) {
    runTask(stack->auth().signInWithDevice());
    runTask(stack->config().refresh());
    const std::int64_t interval = runTask(stack->config().current()).effectiveRefreshIntervalSec();
    ASSERT_GT(interval, 0);
    stack->startBackgroundTasks();
    ASSERT_TRUE(spinUntil([&] { return clock.pendingSleepers() == 1; }));
    for (int turn = 0; turn < 12; ++turn) {
        clock.advance(std::chrono::seconds(interval));
        settle();
    }
    EXPECT_EQ(backend.count("GET /app/v1/config"), 1u) << "only the one the test asked for";
}

TEST_F(DataStackTest, StoppingCancelsAFlushInFlightAndWaitsForIt) {
    runTask(stack->auth().signInWithDevice());
    stack->startBackgroundTasks();
    ASSERT_TRUE(spinUntil([&] { return clock.pendingSleepers() == 1; }));
    runTask(stack->telemetry().track(
        TelemetryEvent("e1", TelemetryEvent::EventType::AppLaunch, clock.now(), std::nullopt, {})));
    const auto held = transport.enqueueHeld(HTTPReply{200, {}, "{}"});
    clock.advance(30s);
    ASSERT_TRUE(spinUntil([&] { return held->isWaiting(); }));
    runTask(stack->stopBackgroundTasks());
    EXPECT_TRUE(held->wasCancelled());
    EXPECT_FALSE(stack->backgroundTasksRunning());
    EXPECT_EQ(clock.pendingSleepers(), 0u);
}

TEST_F(DataStackTest, StoppingCallsOffConsentRetries) {
    runTask(stack->auth().signInWithDevice());
    // The consent upload fails for want of a network: a retry is scheduled.
    transport.setHandler([this](const HTTPRequest& request) -> HTTPReply {
        if (request.url.path() == QStringLiteral("/app/v1/me/consents")) {
            throw TransportError(TransportError::Kind::CannotConnect, "refused");
        }
        const auto a = backend.answer(request.method, request.url.path().toStdString(), request.body.value_or(""),
                                      request.header("If-None-Match"));
        return HTTPReply{a.status, a.headers, a.body};
    });
    stack->startBackgroundTasks();
    runTask(stack->consentUploader().report(DataSharingConsent::Vision, true, "u1"));
    ASSERT_TRUE(spinUntil([&] { return clock.pendingSleepers() == 2; }));  // flush, retry

    runTask(stack->stopBackgroundTasks());
    EXPECT_EQ(clock.pendingSleepers(), 0u);
    const std::size_t before = transport.requestCount();
    clock.advance(30s);
    settle();
    EXPECT_EQ(transport.requestCount(), before);
    // The decision stays queued for a later sync.
    EXPECT_FALSE(runTask(stack->consentUploadStore().read()).pending.empty());
}

// A secret store that cannot be read is reported with its own error; nothing
// is written anywhere else in its place.
TEST_F(DataStackTest, ALockedSecretStoreReportsItsError) {
    const SecureStoreError locked = SecureStoreError::unexpectedStatus(-30002);
    test::ScriptedSecureStore failing;
    failing.failOn(test::ScriptedSecureStore::Op::Get, std::nullopt, std::make_exception_ptr(locked));
    failing.failOn(test::ScriptedSecureStore::Op::Set, std::nullopt, std::make_exception_ptr(locked));
    auto s = make(failing);

    try {
        s->checkSecureStore();
        ADD_FAILURE() << "a locked store was reported usable";
    } catch (const SecureStoreError& error) {
        EXPECT_EQ(error, locked);
    }
    try {
        runTask(s->auth().signInWithDevice());
        ADD_FAILURE() << "signed in without a secret store";
    } catch (const DomainError& error) {
        EXPECT_EQ(error.kind(), DomainError::Kind::DeviceIdentityUnavailable);
    }
    EXPECT_EQ(accountOf(*s), std::nullopt);
    EXPECT_EQ(failing.writeCount(), 0u);
    EXPECT_EQ(backend.count("POST /app/v1/auth/device"), 0u);
}

}  // namespace
}  // namespace qiv
