#pragma once

#include "CoreKit/Async/Clock.h"
#include "CoreKit/Async/Spawn.h"
#include "CoreKit/DeviceIdentity.h"
#include "CoreKit/SecureStore.h"
#include "CoreKit/ServerTimeOffset.h"
#include "DataKit/API/APIClient.h"
#include "DataKit/API/HTTPTransport.h"
#include "DataKit/Environment/AppEnvironment.h"
#include "DataKit/Records/AuthRecords.h"
#include "DataKit/Stack/StoppableRetryScheduler.h"
#include "DataKit/Stores/SessionStore.h"
#include "DomainKit/Account/AccountRepository.h"
#include "DomainKit/Account/AccountServices.h"
#include "DomainKit/Account/AuthRepository.h"
#include "DomainKit/Account/SessionEvents.h"
#include "DomainKit/Browser/BrowserAssistRepository.h"
#include "DomainKit/Browser/BrowserSearchRepository.h"
#include "DomainKit/Config/ConfigRepository.h"
#include "DomainKit/Consent/ConsentRepository.h"
#include "DomainKit/Consent/ConsentUploadStore.h"
#include "DomainKit/Consent/ConsentUploader.h"
#include "DomainKit/Consent/DataSharingConsentStore.h"
#include "DomainKit/Operations/OperationsRepository.h"
#include "DomainKit/SpeedTest/SpeedtestRepository.h"
#include "DomainKit/Telemetry/TelemetryRepository.h"
#include "DomainKit/VPN/LatencyProbing.h"
#include "DomainKit/VPN/NodeRepository.h"
#include "DomainKit/VPN/PinnedScopeCache.h"
#include "DomainKit/VPN/VPNController.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace qiv {

class ConfigCache;
class ConfigRepositoryImpl;
class TelemetryRepositoryImpl;

// The data layer of the application, built once at start-up and kept for the
// life of the process: one session store, device identity, server clock
// offset and backend client shared by every repository and store, each
// handed out through its port.
//
// Construction builds, in this order: the session-event hub, the session
// store, the device identity, the clock offset, the client, the
// configuration cache and repository, the authentication, account, node and
// telemetry repositories, the consent repository, the pinned-scope cache, the
// data-sharing consent store, the consent upload store and, last, the consent
// uploader; then the service repositories (speed test, operations, browser
// search and assist). It reads and writes nothing: the stores read the secret
// store or the disk on first use, so a damaged record surfaces there.
//
// The secret store is used as given: a locked or unreadable one makes the
// stores fail with its error (checkSecureStore() reports it up front), and
// nothing falls back to another store.
//
// Background work (startBackgroundTasks): the telemetry flush every telemetry
// interval, one consent sync, and the consent uploader's retries, all on the
// injected clock. The remote configuration is not polled: the account session
// fetches it when it starts, a feature when it asks. stopBackgroundTasks()
// cancels the work and returns once it has ended; it must have ended before
// the stack is destroyed.
//
// Used from the main thread; the closures it hands out may be called from
// any thread.
class DataStack {
public:
    // Everything given must outlive the stack.
    DataStack(AppEnvironment environment, SecureStore& secureStore, HTTPTransport& transport,
              std::filesystem::path configCacheDirectory, DeviceMetaDTO deviceMeta, LatencyProbing& latencyProber,
              RetryScheduling& retryScheduler, const Clock& clock, Sleeper& sleeper);
    ~DataStack();
    DataStack(const DataStack&) = delete;
    DataStack& operator=(const DataStack&) = delete;

    // "<application data folder>/<bundle identifier>/config", where the
    // configuration cache lives; `dataHome` is the user's data folder
    // (XDG_DATA_HOME), the temporary folder when it is empty.
    static std::filesystem::path configCacheDirectory(const std::filesystem::path& dataHome,
                                                      const std::string& bundleIdentifier);
    // The folder of the running user.
    static std::filesystem::path configCacheDirectory(const std::string& bundleIdentifier);

    const AppEnvironment& environment() const { return environment_; }
    SecureStore& secureStore() const { return secureStore_; }
    SessionEvents& sessionEvents() const { return *sessionEvents_; }
    SessionStore& sessionStore() const { return *sessionStore_; }
    DeviceIdentity& deviceIdentity() const { return *deviceIdentity_; }
    ServerTimeOffset& timeOffset() const { return *timeOffset_; }
    APIClient& client() const { return *client_; }

    AuthRepository& auth() const { return *auth_; }
    AccountRepository& account() const { return *account_; }
    NodeRepository& nodes() const { return *nodes_; }
    ConfigRepository& config() const;
    TelemetryRepository& telemetry() const;
    ConsentRepository& consents() const { return *consents_; }
    DataSharingConsentStore& dataSharingConsents() const { return *dataSharingConsents_; }
    ConsentUploadStore& consentUploadStore() const { return *consentUploadStore_; }
    ConsentUploader& consentUploader() const { return *consentUploader_; }
    PinnedScopeCache& pinnedScopeCache() const { return *pinnedScopeCache_; }
    SpeedtestRepository& speedtest() const { return *speedtest_; }
    OperationsRepository& operations() const { return *operations_; }
    BrowserSearchRepository& browserSearch() const { return *browserSearch_; }
    BrowserAssistRepository& browserAssist() const { return *browserAssist_; }
    LatencyProbing& latencyProber() const { return latencyProber_; }
    const std::filesystem::path& configCacheFile() const;

    // The server-corrected current time, and the same as a clock whose
    // elapsed time is the local clock's.
    const std::function<Date()>& serverNow() const { return serverNow_; }
    const Clock& serverClock() const { return *serverClock_; }
    // The signed-in account: the stored id, else the profile's uid; none
    // without a session.
    const ConsentUploader::AccountIdProvider& currentAccountId() const { return currentAccountId_; }
    // A lowercase UUID made once per stack.
    const std::string& telemetrySessionId() const { return telemetrySessionId_; }

    // The account feature's use cases over this stack's repositories and
    // session-event hub, on the server-corrected clock; `vpn` (which must
    // outlive the bundle) is the tunnel they bring down. Each call assembles
    // a new bundle over the same repositories.
    AccountServices accountServices(VPNController& vpn);

    // Reads the secret store once: its failure (a locked or unreachable
    // keyring) is thrown unchanged as SecureStoreError. Writes nothing.
    void checkSecureStore();

    // Starts the background work; a second call while it runs does nothing.
    void startBackgroundTasks();
    bool backgroundTasksRunning() const;
    // Cancels the background work and the telemetry flush in flight; returns
    // once all of it, the consent retries running included, has ended.
    QCoro::Task<void> stopBackgroundTasks();

private:
    QCoro::Task<void> syncConsents();

    AppEnvironment environment_;
    SecureStore& secureStore_;
    LatencyProbing& latencyProber_;
    const Clock& clock_;
    Sleeper& sleeper_;
    std::string telemetrySessionId_;
    std::function<Date()> serverNow_;
    // serverNow_ as a Clock, for the account use cases.
    std::unique_ptr<Clock> serverClock_;
    ConsentUploader::AccountIdProvider currentAccountId_;

    std::unique_ptr<SessionEvents> sessionEvents_;
    std::unique_ptr<SessionStore> sessionStore_;
    std::unique_ptr<DeviceIdentity> deviceIdentity_;
    std::unique_ptr<ServerTimeOffset> timeOffset_;
    std::unique_ptr<APIClient> client_;
    std::unique_ptr<ConfigCache> configCache_;
    std::unique_ptr<ConfigRepositoryImpl> config_;
    std::unique_ptr<AuthRepository> auth_;
    std::unique_ptr<AccountRepository> account_;
    std::unique_ptr<NodeRepository> nodes_;
    std::unique_ptr<TelemetryRepositoryImpl> telemetry_;
    std::unique_ptr<ConsentRepository> consents_;
    std::unique_ptr<PinnedScopeCache> pinnedScopeCache_;
    std::unique_ptr<DataSharingConsentStore> dataSharingConsents_;
    std::unique_ptr<ConsentUploadStore> consentUploadStore_;
    std::unique_ptr<StoppableRetryScheduler> retryScheduler_;
    std::unique_ptr<ConsentUploader> consentUploader_;
    std::unique_ptr<SpeedtestRepository> speedtest_;
    std::unique_ptr<OperationsRepository> operations_;
    std::unique_ptr<BrowserSearchRepository> browserSearch_;
    std::unique_ptr<BrowserAssistRepository> browserAssist_;

    CancelSource backgroundCancel_;
    TaskHandle consentSync_;
    bool backgroundStarted_ = false;
};

}  // namespace qiv
