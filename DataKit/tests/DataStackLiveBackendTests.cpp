#include "DataKit/Stack/DataStack.h"

#include "DataStackTestBackend.h"

#include "CoreKit/Hex.h"
#include "CoreKit/KeychainStore.h"
#include "DataKit/API/NetworkAccessTransport.h"
#include "DataKit/Stores/AccountDataSharingConsentStore.h"
#include "DataKit/Stores/KeychainConsentUploadStore.h"
#include "DataKit/Stores/KeychainSecureStore.h"
#include "DomainKit/Retry/TaskRetryScheduler.h"
#include "TestSupport/Data/LocalHTTPServer.h"
#include "TestSupport/ManualClock.h"
#include "TestSupport/RunTask.h"
#include "TestSupport/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace qiv {
namespace {

using test::runTask;
using test::spinUntil;

struct NoProber final : LatencyProbing {
    QCoro::Task<std::vector<LatencyHint>> probeLatency(std::vector<ProbeTarget>) override { co_return {}; }
};

// The application's data layer as it starts: the keychain store on the
// Secret Service (scripts/test provides a throw-away keyring), the real Qt
// transport and a backend on 127.0.0.1. The backend is DataStackTestBackend
// behind the local HTTP server; only `serve()` knows that.
struct DataStackLiveBackend : ::testing::Test {
    test::LocalHTTPServer server;
    test::ManualClock clock;  // the stack's clock: background work waits on it
    test::DataStackTestBackend backend{[this] { return clock.now(); }};
    TimerSleeper transportTimer;  // the transport's own time-outs only
    NetworkAccessTransport transport{transportTimer};
    test::TemporaryFolder folder;
    NoProber prober;
    TaskRetryScheduler retries{clock};
    // Parallel test processes share the keyring: a service of our own.
    std::string service = "com.veltrasso.client.tests.stack." + Hex::random(8);
    std::shared_ptr<KeychainSecureStore> keychain = KeychainSecureStore::forApplication(service);

    DataStackLiveBackend() { serve(); }
    ~DataStackLiveBackend() override {
        KeychainStore items(service);
        for (const char* key :
             {SessionStore::storageKey, SessionStore::recoveryStorageKey, SessionStore::pendingDeletionStorageKey,
              SessionStore::deletionNoticeStorageKey, SessionStore::recoveryNoticeStorageKey,
              SessionStore::everSignedInStorageKey, DeviceIdentity::storageKey,
              AccountDataSharingConsentStore::storageKey, KeychainConsentUploadStore::storageKey}) {
            try {
                items.remove(key);
            } catch (const SecureStoreError&) {}
        }
    }

    void serve() {
        server.onAnyRequest([this](const test::ReceivedRequest& request) {
            const auto a = backend.answer(request.method, request.path, request.body, request.header("If-None-Match"));
            return test::ServerReply{a.status, a.headers, a.body, {}, {}, {}};
        });
    }

    std::unique_ptr<DataStack> launch() {
        const std::optional<AppEnvironment> environment =
            AppEnvironment::load(AppBundle{"com.example.qiv",
                                           {{AppBundle::apiBaseURLKey, QVariant(server.url("/").toString())},
                                            {AppBundle::shortVersionKey, QVariant(QStringLiteral("1.2.3"))},
                                            {AppBundle::buildVersionKey, QVariant(QStringLiteral("10203"))}}});
        if (!environment) throw std::runtime_error("no environment");
        return std::make_unique<DataStack>(*environment, *keychain, transport, folder.path() / "config",
                                           DeviceMetaDTO{"Model", "6.1"}, prober, retries, clock, clock);
    }
};

TEST_F(DataStackLiveBackend, ADayOfTheDataLayerAndARelaunchAfterLogout) {
    try {
        keychain->get("probe");
    } catch (const SecureStoreError& error) {
        FAIL() << "The Secret Service is not reachable (" << error.what() << "); run through scripts/test.";
    }
    {
        auto stack = launch();
        ASSERT_NO_THROW(stack->checkSecureStore());
        EXPECT_EQ(runTask(stack->auth().signInWithDevice()).profile.uid, "u1");

        // The configuration is loaded by the background refresh.
        stack->startBackgroundTasks();
        ASSERT_TRUE(spinUntil([&] { return runTask(stack->config().current()).etag == "c1"; }));
        EXPECT_EQ(runTask(stack->config().current()).telemetryFlushIntervalSec(), 10);
        EXPECT_TRUE(std::filesystem::exists(stack->configCacheFile()));

        const NodeCatalog catalog = runTask(stack->nodes().fetchCatalog());
        EXPECT_FALSE(catalog.countries.empty());
        const TunnelProfile profile = runTask(stack->nodes().fetchTunnelProfile(TunnelRequest::automatic(), "u1"));
        EXPECT_EQ(profile.outbound.address, "203.0.113.10");

        for (const char* id : {"e1", "e2"}) {
            runTask(stack->telemetry().track(
                TelemetryEvent(id, TelemetryEvent::EventType::AppLaunch, clock.now(), std::nullopt, {})));
        }
        runTask(stack->telemetry().flush());
        EXPECT_EQ(backend.eventIds(), (std::vector<std::string>{"e1", "e2"}));

        runTask(stack->consentUploader().report(DataSharingConsent::AI, true, "u1"));
        const ConsentRecord expected = DataSharing::record(DataSharingConsent::AI, true, clock.now());
        bool uploaded = false;
        for (const auto& item : backend.consents()) {
            uploaded = uploaded || (item["doc"] == expected.doc && item["granted"] == true);
        }
        EXPECT_TRUE(uploaded) << backend.consents().dump();
        EXPECT_TRUE(runTask(stack->consentUploadStore().read()).pending.empty());

        runTask(stack->auth().logout());
        EXPECT_EQ(backend.logouts(), 1);
        EXPECT_FALSE(runTask(stack->auth().hasSession()));
        runTask(stack->stopBackgroundTasks());

        // Every request carried the application's own headers.
        for (const auto& request : server.requests()) {
            EXPECT_EQ(request.header("X-App-Version"), "1.2.3") << request.path;
        }
    }

    // The next launch over the same keychain and folder comes back signed out.
    auto relaunched = launch();
    EXPECT_EQ(relaunched->sessionStore().current(), std::nullopt);
    EXPECT_FALSE(runTask(relaunched->auth().hasSession()));
    EXPECT_EQ(runTask(relaunched->auth().pendingRecovery()), SessionRecoveryReason::SignedOut);
    EXPECT_FALSE(runTask(relaunched->account().hasPendingDeletion()));
    EXPECT_EQ(runTask(relaunched->currentAccountId()()), std::nullopt);
    EXPECT_TRUE(runTask(relaunched->dataSharingConsents().read()).empty());
    EXPECT_TRUE(runTask(relaunched->consentUploadStore().read()).pending.empty());
    EXPECT_EQ(keychain->get(SessionStore::storageKey), std::nullopt);
    // Still this device, and the configuration it last fetched.
    EXPECT_TRUE(keychain->get(DeviceIdentity::storageKey).has_value());
    EXPECT_EQ(runTask(relaunched->config().current()).etag, "c1");
}

}  // namespace
}  // namespace qiv
