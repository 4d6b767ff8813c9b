#include "DomainKit/Account/LogoutUseCase.h"

namespace qiv {

QCoro::Task<void> LogoutUseCase::operator()() const {
    const auto running = tracker_.begin();
    const std::optional<UserProfile> cached = co_await auth_->currentUserCached();
    if (cached && cached->emailBound) co_await (*disconnect_)("user", true);
    co_await telemetry_->flush(eventFlushTimeout, *sleeper_);
    co_await auth_->logout();
    events_->emit(SessionInvalidationReason::LoggedOut);
}

}  // namespace qiv
