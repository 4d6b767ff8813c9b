#include "DomainKit/Operations/InviteUseCase.h"

#include "DomainKit/DomainError.h"
#include "DomainKit/Operations/OperationsPolicy.h"

namespace qiv {

QCoro::Task<OperationsInvite> InviteUseCase::load() const {
    auto operations = operations_;
    co_return co_await operations->invite();
}

QCoro::Task<std::string> InviteUseCase::bind(std::string code) const {
    std::string normalized = OperationsPolicy::normalizeInviteCode(code);
    if (!OperationsPolicy::isValidInviteCode(normalized)) throw DomainError::validation(invalidCodeMessage);
    auto operations = operations_;
    std::string key = makeKey_();
    co_await operations->bindInvite(normalized, std::move(key));
    co_return normalized;
}

QCoro::Task<std::int64_t> InviteUseCase::claim() const {
    auto operations = operations_;
    std::string key = makeKey_();
    co_return co_await operations->claimInvite(std::move(key));
}

}  // namespace qiv
