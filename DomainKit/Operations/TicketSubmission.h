#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace qiv {

// One ticket message the user is writing, with the idempotency key that
// every send of it carries, so the server knows a retry or an edited retry
// for the same write. The key is replaced only after the server said it was
// used with other content. Shared by reference between its owner and the
// send in flight; the key may be read and renewed from any thread.
class TicketSubmission {
public:
    using MakeKey = std::function<std::string()>;

    // No ticket id: the message opens a new ticket. The key maker must be
    // callable from any thread; OperationsPolicy::makeIdempotencyKey unless given.
    explicit TicketSubmission(std::optional<std::string> ticketId = std::nullopt, MakeKey makeKey = {});
    TicketSubmission(const TicketSubmission&) = delete;
    TicketSubmission& operator=(const TicketSubmission&) = delete;

    const std::optional<std::string>& ticketId() const { return ticketId_; }
    std::string idempotencyKey() const;
    // A fresh key for the next send; the maker runs outside the lock.
    void renewKey();

private:
    const std::optional<std::string> ticketId_;
    const MakeKey makeKey_;
    mutable std::mutex lock_;
    std::string key_;  // never empty of a key; guarded by lock_
};

}  // namespace qiv
