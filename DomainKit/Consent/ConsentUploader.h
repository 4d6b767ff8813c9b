#pragma once

#include "CoreKit/Async/SerialGate.h"
#include "CoreKit/Async/SharedInFlight.h"
#include "CoreKit/Types.h"
#include "DomainKit/Consent/ConsentRepository.h"
#include "DomainKit/Consent/ConsentUploadStore.h"
#include "DomainKit/Consent/DataSharingConsentStore.h"
#include "DomainKit/Retry/RetryScheduling.h"

#include <array>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qiv {

// Gets the data-sharing decisions to the backend: each is queued with its
// account, the queue survives relaunches, and it drains in small batches
// bound to their account with a fixed retry schedule (30 s, 120 s, 600 s,
// then nothing until the next report or sync). Once per account it backfills
// the device's grants the backend does not know yet. Used from one thread;
// operations interleave only at their awaits. Everything it is given must
// outlive it; a pending retry does not.
class ConsentUploader {
public:
    static constexpr std::size_t maxPending = 64;
    static constexpr std::size_t maxBackfilledAccounts = 16;
    static constexpr std::array<double, 3> retryDelays{30, 120, 600};

    using AccountIdProvider = std::function<QCoro::Task<std::optional<std::string>>()>;

    ConsentUploader(ConsentRepository& repository, ConsentUploadStore& store, DataSharingConsentStore& consents,
                    AccountIdProvider currentAccountId, std::function<Date()> now, RetryScheduling& scheduler,
                    std::function<std::string()> newId = randomId);
    ~ConsentUploader();

    // For the signed-in account; nothing when nobody is.
    QCoro::Task<void> report(DataSharingConsent choice, bool granted);
    // Queues and drains; returns when the drain it joined or started ends.
    QCoro::Task<void> report(DataSharingConsent choice, bool granted, std::string accountId);
    // Resets the retry count, backfills the signed-in account when due, drains.
    QCoro::Task<void> sync();
    // Final: nothing runs afterwards; the stored queue stays.
    void dispose();

    // Pure helpers, public for tests.
    static std::vector<PendingConsent> capped(std::vector<PendingConsent> list);
    // From the front until maxItems, stopping before a document already taken.
    static std::vector<PendingConsent> nextBatch(const std::vector<PendingConsent>& list, std::size_t maxItems);
    static std::string randomId();

private:
    QCoro::Task<void> syncOnce();
    QCoro::Task<void> backfill(std::string accountId);
    QCoro::Task<void> flush();
    QCoro::Task<void> drainLoop();
    QCoro::Task<void> drainOnce();
    void scheduleRetry(std::exception_ptr error);
    static QCoro::Task<void> runRetry(std::weak_ptr<ConsentUploader*> weak);
    QCoro::Task<ConsentUploadState> load();
    QCoro::Task<void> persist(ConsentUploadState state);
    QCoro::Task<void> remove(std::set<std::string> ids);

    ConsentRepository& repository_;
    ConsentUploadStore& store_;
    DataSharingConsentStore& consents_;
    AccountIdProvider currentAccountId_;
    std::function<Date()> now_;
    RetryScheduling& scheduler_;
    std::function<std::string()> newId_;

    std::optional<ConsentUploadState> state_;
    SharedInFlight<void> running_;
    // Writes reach the store one after another, in the order asked.
    SerialGate persisting_;
    bool rerun_ = false;
    std::shared_ptr<ScheduledRetry> retry_;
    std::size_t retryAttempt_ = 0;
    bool disposed_ = false;
    // The retry holds this weakly.
    std::shared_ptr<ConsentUploader*> self_;
};

}  // namespace qiv
