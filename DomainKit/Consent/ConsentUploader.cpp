#include "DomainKit/Consent/ConsentUploader.h"

#include "DomainKit/Consent/ConsentPolicy.h"
#include "DomainKit/DomainError.h"

#include <QtCore/QUuid>

#include <algorithm>

namespace qiv {

namespace {

bool isSessionChanged(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const DomainError& domain) {
        return domain.kind() == DomainError::Kind::SessionChanged;
    } catch (...) {
        return false;
    }
}

bool isCancellation(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const CancelledError&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

ConsentUploader::ConsentUploader(ConsentRepository& repository, ConsentUploadStore& store,
                                 DataSharingConsentStore& consents, AccountIdProvider currentAccountId,
                                 std::function<Date()> now, RetryScheduling& scheduler,
                                 std::function<std::string()> newId)
    : repository_(repository),
      store_(store),
      consents_(consents),
      currentAccountId_(std::move(currentAccountId)),
      now_(std::move(now)),
      scheduler_(scheduler),
      newId_(std::move(newId)),
      self_(std::make_shared<ConsentUploader*>(this)) {}

ConsentUploader::~ConsentUploader() {
    if (retry_) retry_->cancel();
}

std::string ConsentUploader::randomId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower().toStdString();
}

std::vector<PendingConsent> ConsentUploader::capped(std::vector<PendingConsent> list) {
    if (list.size() > maxPending) list.erase(list.begin(), list.end() - static_cast<std::ptrdiff_t>(maxPending));
    return list;
}

std::vector<PendingConsent> ConsentUploader::nextBatch(const std::vector<PendingConsent>& list, std::size_t maxItems) {
    std::vector<PendingConsent> batch;
    std::set<std::string> docs;
    for (const PendingConsent& entry : list) {
        if (batch.size() >= maxItems || docs.contains(entry.record.doc)) break;
        docs.insert(entry.record.doc);
        batch.push_back(entry);
    }
    return batch;
}

QCoro::Task<ConsentUploadState> ConsentUploader::load() {
    if (state_) co_return ConsentUploadState(*state_);
    ConsentUploadState read = co_await store_.read();
    // Another operation may have loaded (and changed) it meanwhile.
    if (!state_) state_ = std::move(read);
    co_return ConsentUploadState(*state_);
}

QCoro::Task<void> ConsentUploader::persist(ConsentUploadState state) {
    co_await persisting_.run<void>([this, state = std::move(state)]() { return store_.write(state); });
}

QCoro::Task<void> ConsentUploader::remove(std::set<std::string> ids) {
    ConsentUploadState state = co_await load();
    const auto before = state.pending.size();
    std::erase_if(state.pending, [&](const PendingConsent& entry) { return ids.contains(entry.id); });
    if (state.pending.size() == before) co_return;
    state_ = state;
    co_await persist(std::move(state));
}

QCoro::Task<void> ConsentUploader::report(DataSharingConsent choice, bool granted) {
    const std::optional<std::string> account = co_await currentAccountId_();
    if (!account) co_return;
    co_await report(choice, granted, *account);
}

QCoro::Task<void> ConsentUploader::report(DataSharingConsent choice, bool granted, std::string accountId) {
    if (disposed_) co_return;
    ConsentRecord record = DataSharing::record(choice, granted, now_());
    if (accountId.empty()) co_return;
    PendingConsent entry{newId_(), std::move(accountId), std::move(record)};
    ConsentUploadState state = co_await load();
    const ConsentUploadState loaded = state;
    state.pending.push_back(std::move(entry));
    state.pending = capped(std::move(state.pending));
    if (state != loaded) {
        state_ = state;
        co_await persist(std::move(state));
    }
    retryAttempt_ = 0;
    co_await flush();
}

QCoro::Task<void> ConsentUploader::sync() {
    retryAttempt_ = 0;
    co_await syncOnce();
}

void ConsentUploader::dispose() {
    disposed_ = true;
    if (retry_) retry_->cancel();
    retry_.reset();
}

QCoro::Task<void> ConsentUploader::syncOnce() {
    if (disposed_) co_return;
    const std::optional<std::string> account = co_await currentAccountId_();
    if (!account) co_return;
    const ConsentUploadState state = co_await load();
    const auto& marked = state.backfilledAccounts;
    if (std::find(marked.begin(), marked.end(), *account) == marked.end()) {
        std::exception_ptr failure;
        try {
            co_await backfill(*account);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            if (isSessionChanged(failure) || isCancellation(failure)) co_return;
            scheduleRetry(failure);
        }
    }
    co_await flush();
}

QCoro::Task<void> ConsentUploader::backfill(std::string accountId) {
    const std::set<DataSharingConsent> first = co_await consents_.read(accountId);
    std::vector<ConsentRecord> server;
    if (!first.empty()) server = co_await repository_.current(accountId);
    const Date at = now_();

    ConsentUploadState state = co_await load();
    const auto isMarked = [&](const ConsentUploadState& s) {
        return std::find(s.backfilledAccounts.begin(), s.backfilledAccounts.end(), accountId) !=
               s.backfilledAccounts.end();
    };
    if (isMarked(state)) co_return;
    if (co_await currentAccountId_() != accountId) co_return;
    const std::set<DataSharingConsent> second = co_await consents_.read(accountId);
    if (disposed_) throw DomainError::sessionChanged();
    if (co_await currentAccountId_() != accountId) throw DomainError::sessionChanged();

    state = co_await load();
    if (isMarked(state)) co_return;
    const ConsentUploadState loaded = state;
    std::set<std::string> queued;
    for (const PendingConsent& entry : state.pending) {
        if (entry.accountId == accountId) queued.insert(entry.record.doc);
    }
    std::vector<PendingConsent> added;
    for (const DataSharingConsent choice : allDataSharingConsents) {
        if (!first.contains(choice) || !second.contains(choice)) continue;
        const std::string doc(toWire(DataSharing::serverDoc(choice)));
        const std::string version = std::to_string(DataSharing::copyVersion(choice));
        if (queued.contains(doc)) continue;
        const auto known =
            std::find_if(server.begin(), server.end(), [&](const ConsentRecord& record) { return record.doc == doc; });
        if (known != server.end() && known->version == version) continue;
        added.push_back(PendingConsent{newId_(), accountId, ConsentRecord{doc, version, true, at}});
    }
    std::erase(state.backfilledAccounts, accountId);
    state.backfilledAccounts.push_back(accountId);
    if (state.backfilledAccounts.size() > maxBackfilledAccounts) {
        state.backfilledAccounts.erase(
            state.backfilledAccounts.begin(),
            state.backfilledAccounts.end() - static_cast<std::ptrdiff_t>(maxBackfilledAccounts));
    }
    state.pending.insert(state.pending.end(), added.begin(), added.end());
    state.pending = capped(std::move(state.pending));
    if (state != loaded) {
        state_ = state;
        co_await persist(std::move(state));
    }
}

QCoro::Task<void> ConsentUploader::flush() {
    if (running_.isRunning()) rerun_ = true;
    co_await running_.run([this] { return drainLoop(); });
}

QCoro::Task<void> ConsentUploader::drainLoop() {
    rerun_ = false;
    co_await drainOnce();
    while (rerun_ && !disposed_) {
        rerun_ = false;
        co_await drainOnce();
    }
}

QCoro::Task<void> ConsentUploader::drainOnce() {
    const std::optional<std::string> account = co_await currentAccountId_();
    if (!account) co_return;
    std::size_t limit = ConsentPolicy::maxItems;
    while (!disposed_) {
        const ConsentUploadState state = co_await load();
        std::vector<PendingConsent> mine;
        for (const PendingConsent& entry : state.pending) {
            if (entry.accountId == *account) mine.push_back(entry);
        }
        if (mine.empty()) co_return;

        std::set<std::string> invalid;
        for (const PendingConsent& entry : mine) {
            if (!entry.record.document() || !ConsentPolicy::isValidVersion(entry.record.version)) {
                invalid.insert(entry.id);
            }
        }
        if (!invalid.empty()) {
            co_await remove(std::move(invalid));
            continue;
        }

        const std::vector<PendingConsent> batch = nextBatch(mine, limit);
        std::set<std::string> ids;
        std::vector<ConsentRecord> records;
        for (const PendingConsent& entry : batch) {
            ids.insert(entry.id);
            records.push_back(entry.record);
        }
        std::exception_ptr failure;
        try {
            co_await repository_.record(std::move(records), *account);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure) {
            co_await remove(std::move(ids));
            retryAttempt_ = 0;
            continue;
        }
        try {
            std::rethrow_exception(failure);
        } catch (const DomainError& error) {
            if (error.kind() == DomainError::Kind::Business) {
                failure = nullptr;  // refused by the backend: dropped
            } else if (error.kind() == DomainError::Kind::Validation) {
                if (batch.size() >= 2) {
                    limit = 1;
                    continue;
                }
                failure = nullptr;
            } else if (error.kind() == DomainError::Kind::SessionChanged) {
                co_return;
            }
        } catch (const CancelledError&) {
            co_return;
        } catch (...) {}
        if (!failure) {
            co_await remove(std::move(ids));
            continue;
        }
        scheduleRetry(failure);
        co_return;
    }
}

void ConsentUploader::scheduleRetry(std::exception_ptr error) {
    if (disposed_) return;
    if (retry_ && retry_->isActive()) return;
    if (retryAttempt_ >= retryDelays.size()) return;
    double delay = retryDelays[retryAttempt_];
    ++retryAttempt_;
    try {
        std::rethrow_exception(error);
    } catch (const DomainError& domain) {
        if (domain.kind() == DomainError::Kind::RateLimited && domain.retryAfter()) {
            delay = std::max(delay, static_cast<double>(*domain.retryAfter()));
        }
    } catch (...) {}
    std::weak_ptr<ConsentUploader*> weak = self_;
    retry_ = scheduler_.schedule(delay, [weak] { return runRetry(weak); });
}

// A plain function, so the coroutine owns its argument rather than a lambda's capture.
QCoro::Task<void> ConsentUploader::runRetry(std::weak_ptr<ConsentUploader*> weak) {
    const auto self = weak.lock();
    if (!self) co_return;
    ConsentUploader* uploader = *self;
    if (uploader->retry_ && !uploader->retry_->isActive()) uploader->retry_.reset();
    co_await uploader->syncOnce();
}

}  // namespace qiv
