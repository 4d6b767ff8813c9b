#include "DomainKit/Operations/InviteUseCase.h"

#include "DomainKit/DomainError.h"
#include "DomainKit/Operations/OperationsPolicy.h"

namespace qiv {

QCoro::Task<OperationsInvite> InviteUseCase::load(CancelToken token) const {
    co_return co_await operations_.invite(std::move(token));
}

QCoro::Task<std::string> InviteUseCase::bind(std::string code, CancelToken token) const {
    std::string normalized = OperationsPolicy::normalizeInviteCode(code);
    if (!OperationsPolicy::isValidInviteCode(normalized)) {
        throw DomainError::validation("邀请码为 6 位大小写字母和数字，请检查后重试");
    }
    co_await operations_.bindInvite(normalized, makeKey_(), std::move(token));
    co_return normalized;
}

QCoro::Task<std::int64_t> InviteUseCase::claim(CancelToken token) const {
    co_return co_await operations_.claimInvite(makeKey_(), std::move(token));
}

}  // namespace qiv
