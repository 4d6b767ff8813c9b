#include "DomainKit/Account/ContinueWithNewAccountUseCase.h"

namespace qiv {

QCoro::Task<UserProfile> ContinueWithNewAccountUseCase::operator()(CancelToken token) const {
    co_await auth_->rotateDeviceIdentity();
    token.throwIfCancelled();
    const AuthOutcome outcome = co_await auth_->signInWithDevice(std::move(token));
    co_return outcome.profile;
}

}  // namespace qiv
