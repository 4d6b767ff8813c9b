#pragma once

#include "CoreKit/Async/Cancel.h"
#include "DomainKit/Operations/OperationsInvite.h"
#include "DomainKit/Operations/OperationsRepository.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <string>

namespace qiv {

// The user's invitation, binding an inviter's code and claiming the reward.
// No state beyond its fields; the repository must outlive every call.
class InviteUseCase {
public:
    using MakeKey = std::function<std::string()>;

    // `makeKey` must be callable from any thread.
    InviteUseCase(OperationsRepository& operations, MakeKey makeKey)
        : operations_(operations), makeKey_(std::move(makeKey)) {}

    QCoro::Task<OperationsInvite> load(CancelToken token = {}) const;
    // Normalises the typed code and sends it with a fresh key; the code as
    // sent. A code of neither form is refused with DomainError::validation
    // and nothing is sent.
    QCoro::Task<std::string> bind(std::string code, CancelToken token = {}) const;
    // Claims with a fresh key on every call; the seconds awarded.
    QCoro::Task<std::int64_t> claim(CancelToken token = {}) const;

private:
    OperationsRepository& operations_;
    MakeKey makeKey_;
};

}  // namespace qiv
