#include "DomainKit/Account/DeleteAccountUseCase.h"

#include "DomainKit/DomainError.h"

namespace qiv {

QCoro::Task<AccountDeletionStatus> DeleteAccountUseCase::operator()() const {
    const auto running = tracker_.begin();
    co_await (*disconnect_)("user", true);
    co_await telemetry_->flush(eventFlushTimeout, *sleeper_);
    const AccountDeletionStatus status = co_await account_->deleteAccount();
    if (status == AccountDeletionStatus::Deleted) events_->emit(SessionInvalidationReason::AccountDeleted);
    co_return status;
}

QCoro::Task<bool> DeleteAccountUseCase::hasPendingDeletion() const {
    try {
        co_return co_await account_->hasPendingDeletion();
    } catch (const DomainError&) {
        // Cannot fail: an unreadable record counts as no pending deletion.
        co_return false;
    }
}

QCoro::Task<std::optional<AccountDeletionNotice>> DeleteAccountUseCase::takeDeletionNotice() const {
    try {
        co_return co_await account_->takeDeletionNotice();
    } catch (const DomainError&) {
        co_return std::nullopt;
    }
}

QCoro::Task<AccountDeletionStatus> DeleteAccountUseCase::confirmPendingDeletion(CancelToken token) const {
    // The repository's runner announces a deletion it confirms.
    const auto running = tracker_.begin();
    co_return co_await account_->confirmPendingDeletion(std::move(token));
}

}  // namespace qiv
