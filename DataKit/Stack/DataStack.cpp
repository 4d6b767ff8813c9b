#include "DataKit/Stack/DataStack.h"

#include "CoreKit/DeviceInfo.h"
#include "DataKit/Repositories/AccountRepositoryImpl.h"
#include "DataKit/Repositories/AuthRepositoryImpl.h"
#include "DataKit/Repositories/BrowserAssistRepositoryImpl.h"
#include "DataKit/Repositories/BrowserSearchRepositoryImpl.h"
#include "DataKit/Repositories/ConfigRepositoryImpl.h"
#include "DataKit/Repositories/ConsentRepositoryImpl.h"
#include "DataKit/Repositories/NodeRepositoryImpl.h"
#include "DataKit/Repositories/OperationsRepositoryImpl.h"
#include "DataKit/Repositories/SpeedtestRepositoryImpl.h"
#include "DataKit/Repositories/TelemetryRepositoryImpl.h"
#include "DataKit/Stores/AccountDataSharingConsentStore.h"
#include "DataKit/Stores/ConfigCache.h"
#include "DataKit/Stores/KeychainConsentUploadStore.h"
#include "DataKit/Stores/SessionPinnedScopeCache.h"

#include <QtCore/QStandardPaths>
#include <QtCore/QUuid>

#include <chrono>
#include <utility>

namespace qiv {

namespace {

// The local clock corrected by the last server time sample; durations stay
// the local clock's.
class ServerCorrectedClock final : public Clock {
public:
    ServerCorrectedClock(const ServerTimeOffset& offset, const Clock& local) : offset_(offset), local_(local) {}
    Date now() const override { return offset_.correctedNow(); }
    Nanoseconds uptime() const override { return local_.uptime(); }

private:
    const ServerTimeOffset& offset_;
    const Clock& local_;
};

}  // namespace

DataStack::DataStack(AppEnvironment environment, SecureStore& secureStore, HTTPTransport& transport,
                     std::filesystem::path configCacheDirectory, DeviceMetaDTO deviceMeta,
                     LatencyProbing& latencyProber, RetryScheduling& retryScheduler, const Clock& clock,
                     Sleeper& sleeper)
    : environment_(std::move(environment)),
      secureStore_(secureStore),
      latencyProber_(latencyProber),
      clock_(clock),
      sleeper_(sleeper),
      telemetrySessionId_(QUuid::createUuid().toString(QUuid::WithoutBraces).toLower().toStdString()) {
    sessionEvents_ = std::make_unique<SessionEvents>();
    sessionStore_ =
        std::make_unique<SessionStore>(secureStore_, SessionStore::storageKey, SessionStore::recoveryStorageKey,
                                       SessionStore::pendingDeletionStorageKey);
    deviceIdentity_ = std::make_unique<DeviceIdentity>(secureStore_, DeviceIdentity::storageKey);
    timeOffset_ = std::make_unique<ServerTimeOffset>(clock_);
    client_ = std::make_unique<APIClient>(
        APIClientConfiguration::forDataStack(environment_.apiBaseURL, environment_.appVersion, environment_.appBuild,
                                             deviceMeta.osVersion, DeviceInfo::preferredLanguageTag()),
        transport, *sessionStore_, *deviceIdentity_, *timeOffset_, *sessionEvents_);

    // Both closures hold only what lives as long as the stack.
    serverNow_ = [offset = timeOffset_.get()] { return offset->correctedNow(); };
    serverClock_ = std::make_unique<ServerCorrectedClock>(*timeOffset_, clock_);
    currentAccountId_ = [store = sessionStore_.get()]() -> QCoro::Task<std::optional<std::string>> {
        const std::optional<StoredSession> session = store->current();
        co_return session ? session->accountId() : std::nullopt;
    };

    configCache_ = std::make_unique<ConfigCache>(configCacheDirectory, ConfigCache::defaultFileName);
    config_ = std::make_unique<ConfigRepositoryImpl>(*client_, *configCache_, serverNow_);
    auth_ = std::make_unique<AuthRepositoryImpl>(*client_, *sessionStore_, *deviceIdentity_, deviceMeta, serverNow_);
    account_ = std::make_unique<AccountRepositoryImpl>(*client_, *sessionStore_, deviceMeta, sleeper_);
    nodes_ = std::make_unique<NodeRepositoryImpl>(*client_, *sessionStore_);
    telemetry_ =
        std::make_unique<TelemetryRepositoryImpl>(*client_, *config_, *sessionStore_, telemetrySessionId_, sleeper_);
    consents_ = std::make_unique<ConsentRepositoryImpl>(*client_);
    pinnedScopeCache_ = std::make_unique<SessionPinnedScopeCache>(*sessionStore_);
    dataSharingConsents_ = std::make_unique<AccountDataSharingConsentStore>(secureStore_, currentAccountId_);
    consentUploadStore_ = std::make_unique<KeychainConsentUploadStore>(secureStore_);
    retryScheduler_ = std::make_unique<StoppableRetryScheduler>(retryScheduler);
    consentUploader_ = std::make_unique<ConsentUploader>(*consents_, *consentUploadStore_, *dataSharingConsents_,
                                                         currentAccountId_, serverNow_, *retryScheduler_);

    speedtest_ = std::make_unique<SpeedtestRepositoryImpl>(*client_);
    operations_ = std::make_unique<OperationsRepositoryImpl>(*client_);
    browserSearch_ = std::make_unique<BrowserSearchRepositoryImpl>(*client_, *sessionStore_);
    browserAssist_ = std::make_unique<BrowserAssistRepositoryImpl>(*client_);
}

DataStack::~DataStack() {
    backgroundCancel_.cancel();
    consentSync_.cancel();
    if (consentUploader_) consentUploader_->dispose();
}

std::filesystem::path DataStack::configCacheDirectory(const std::filesystem::path& dataHome,
                                                      const std::string& bundleIdentifier) {
    const std::filesystem::path base = dataHome.empty() ? std::filesystem::temp_directory_path() : dataHome;
    return base / bundleIdentifier / "config";
}

std::filesystem::path DataStack::configCacheDirectory(const std::string& bundleIdentifier) {
    return configCacheDirectory(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString(),
                                bundleIdentifier);
}

AccountServices DataStack::accountServices(VPNController& vpn) {
    return AccountServices::assemble(*auth_, *account_, *config_, *telemetry_, vpn, *sessionEvents_, *serverClock_,
                                     sleeper_);
}

ConfigRepository& DataStack::config() const {
    return *config_;
}

TelemetryRepository& DataStack::telemetry() const {
    return *telemetry_;
}

const std::filesystem::path& DataStack::configCacheFile() const {
    return configCache_->fileURL();
}

void DataStack::checkSecureStore() {
    // The session's record: every launch reads it first anyway.
    (void)secureStore_.get(SessionStore::storageKey);
}

void DataStack::startBackgroundTasks() {
    if (backgroundTasksRunning()) return;
    backgroundStarted_ = true;
    backgroundCancel_ = CancelSource();
    retryScheduler_->resume();
    telemetry_->startAutoFlush();
    consentSync_ = spawn([this](CancelToken) { return syncConsents(); }, nullptr, backgroundCancel_.token());
}

bool DataStack::backgroundTasksRunning() const {
    return backgroundStarted_ &&
           (telemetry_->isAutoFlushing() || !consentSync_.isFinished());
}

QCoro::Task<void> DataStack::syncConsents() {
    co_await consentUploader_->sync();
}

QCoro::Task<void> DataStack::stopBackgroundTasks() {
    backgroundCancel_.cancel();
    co_await telemetry_->stop();
    co_await retryScheduler_->stop();
    co_await consentSync_.join();
    backgroundStarted_ = false;
}

}  // namespace qiv
