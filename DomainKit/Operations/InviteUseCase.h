#pragma once

#include "DomainKit/Operations/OperationsInvite.h"
#include "DomainKit/Operations/OperationsRepository.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace qiv {

// The user's invitation, binding an inviter's code and claiming the reward.
// Every write takes a fresh idempotency key; failures pass through as DomainError.
class InviteUseCase {
public:
    using MakeKey = std::function<std::string()>;

    static constexpr const char* invalidCodeMessage = "邀请码为 6 位大小写字母和数字，请检查后重试";

    InviteUseCase(std::shared_ptr<OperationsRepository> operations, MakeKey makeKey)
        : operations_(std::move(operations)), makeKey_(std::move(makeKey)) {}

    QCoro::Task<OperationsInvite> load() const;
    // Normalises the typed code; an invalid one throws a validation error with
    // invalidCodeMessage and sends nothing. Answers the code as sent.
    QCoro::Task<std::string> bind(std::string code) const;
    // The seconds awarded.
    QCoro::Task<std::int64_t> claim() const;

private:
    std::shared_ptr<OperationsRepository> operations_;
    MakeKey makeKey_;
};

}  // namespace qiv
