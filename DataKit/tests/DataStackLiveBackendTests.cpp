#include "DataKit/Stack/DataStack.h"

#include "CoreKit/Hex.h"
#include "CoreKit/KeychainStore.h"
#include "DataKit/API/NetworkAccessTransport.h"
#include "DataKit/Stores/AccountDataSharingConsentStore.h"
#include "DataKit/Stores/KeychainConsentUploadStore.h"
#include "DataKit/Stores/KeychainSecureStore.h"
#include "DomainKit/Retry/TaskRetryScheduler.h"
#include "TestSupport/Data/RunningDevBackend.h"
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
// transport and the development backend on 127.0.0.1, which checks every
// request as the service does. Stack and backend share the manual clock.
struct DataStackLiveBackend : ::testing::Test {
    test::ManualClock clock;  // the stack's clock: background work waits on it
    test::RunningDevBackend backend{clock};
    TimerSleeper transportTimer;  // the transport's own time-outs only
    NetworkAccessTransport transport{transportTimer};
    test::TemporaryFolder folder;
    NoProber prober;
    TaskRetryScheduler retries{clock};
    // Parallel test processes share the keyring: a service of our own.
    std::string service = "com.veltrasso.client.tests.stack." + Hex::random(8);
    std::shared_ptr<KeychainSecureStore> keychain = KeychainSecureStore::forApplication(service);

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

    std::unique_ptr<DataStack> launch() {
        const std::optional<AppEnvironment> environment = AppEnvironment::load(
            AppBundle{"com.example.qiv",
                      {{AppBundle::apiBaseURLKey, QVariant(QString::fromStdString(backend.baseURL() + "/"))},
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
    std::optional<std::string> etag;
    {
        auto stack = launch();
        ASSERT_NO_THROW(stack->checkSecureStore());
        const AuthOutcome outcome = runTask(stack->auth().signInWithDevice());
        EXPECT_TRUE(outcome.isNewAccount);
        const std::string uid = outcome.profile.uid;
        ASSERT_FALSE(uid.empty());
        EXPECT_EQ(runTask(stack->currentAccountId()()), uid);

        // The configuration is fetched when asked for, as the account session does at its start.
        stack->startBackgroundTasks();
        runTask(stack->config().refresh());
        ASSERT_TRUE(spinUntil([&] { return runTask(stack->config().current()).etag.has_value(); }));
        etag = runTask(stack->config().current()).etag;
        EXPECT_EQ(runTask(stack->config().current()).telemetryFlushIntervalSec(), 60);
        EXPECT_TRUE(std::filesystem::exists(stack->configCacheFile()));

        const NodeCatalog catalog = runTask(stack->nodes().fetchCatalog());
        EXPECT_FALSE(catalog.countries.empty());
        const TunnelProfile profile = runTask(stack->nodes().fetchTunnelProfile(TunnelRequest::automatic(), uid));
        EXPECT_EQ(profile.outbound.address, "203.0.113.10");

        for (const char* id : {"e1", "e2"}) {
            runTask(stack->telemetry().track(
                TelemetryEvent(id, TelemetryEvent::EventType::AppLaunch, clock.now(), std::nullopt, {})));
        }
        runTask(stack->telemetry().flush());
        std::vector<std::string> received;
        for (const auto& event : backend->recordedEvents()) {
            EXPECT_EQ(event["uid"], uid);
            EXPECT_EQ(event["device_id"], stack->deviceIdentity().credentials().deviceId);
            received.push_back(event["event_id"]);
        }
        EXPECT_EQ(received, (std::vector<std::string>{"e1", "e2"}));

        runTask(stack->consentUploader().report(DataSharingConsent::AI, true, uid));
        const ConsentRecord expected = DataSharing::record(DataSharingConsent::AI, true, clock.now());
        const nlohmann::json uploads = backend->recordedConsents();
        ASSERT_EQ(uploads.size(), 1u) << uploads.dump();
        EXPECT_EQ(uploads[0]["uid"], uid);
        ASSERT_EQ(uploads[0]["items"].size(), 1u);
        EXPECT_EQ(uploads[0]["items"][0]["doc"], expected.doc);
        EXPECT_EQ(uploads[0]["items"][0]["granted"], true);
        EXPECT_TRUE(runTask(stack->consentUploadStore().read()).pending.empty());

        // The service logs out only an account it could recover: bind an e-mail first.
        runTask(stack->account().sendEmailBindCode("li.lei@qiv.example"));
        const auto code = backend->mailedCode("li.lei@qiv.example");
        ASSERT_TRUE(code);
        runTask(stack->account().bindEmail("li.lei@qiv.example", "LiLei2024", *code));
        runTask(stack->auth().logout());
        EXPECT_FALSE(runTask(stack->auth().hasSession()));
        runTask(stack->stopBackgroundTasks());

        // Every request carried the application's own headers, and the
        // backend refused none of them.
        const auto requests = backend->requests();
        EXPECT_FALSE(requests.empty());
        for (const auto& request : requests) {
            EXPECT_EQ(request.header("X-App-Version"), "1.2.3") << request.path;
        }
        EXPECT_EQ(backend.joinedLog(), "");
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
    EXPECT_EQ(runTask(relaunched->config().current()).etag, etag);
    // Nothing of the relaunch reached the backend.
    const std::size_t handled = backend->handledRequests();
    EXPECT_EQ(runTask(relaunched->auth().confirmLocalSession()), LocalSessionCheck::None);
    EXPECT_EQ(backend->handledRequests(), handled);
}

}  // namespace
}  // namespace qiv
