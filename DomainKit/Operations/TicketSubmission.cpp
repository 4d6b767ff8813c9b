#include "DomainKit/Operations/TicketSubmission.h"

#include "DomainKit/Operations/OperationsPolicy.h"

#include <utility>

namespace qiv {

TicketSubmission::TicketSubmission(std::optional<std::string> ticketId, MakeKey makeKey)
    : ticketId_(std::move(ticketId)),
      makeKey_(makeKey ? std::move(makeKey) : MakeKey(&OperationsPolicy::makeIdempotencyKey)),
      key_(makeKey_()) {}

std::string TicketSubmission::idempotencyKey() const {
    std::lock_guard guard(lock_);
    return key_;
}

void TicketSubmission::renewKey() {
    std::string fresh = makeKey_();
    std::lock_guard guard(lock_);
    key_ = std::move(fresh);
}

}  // namespace qiv
